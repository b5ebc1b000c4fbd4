// Command line of pairsift.
#include "pairsift/arguments.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "pairsift/long_run.h"
#include "pairsift/attribute_ids.h"

namespace pairsift {

// Turns the command line of pairsift into settings, and writes the usage and help texts to a
// stream the caller picks. Work falls into two stages. Before the input is opened, search_modes
// reads two named options and parse_arguments converts the positional ones; both hand problems
// back as text, which run_command_line prints before it ends the run. Once the transactions are in
// a SiftContext, check_left_count and apply_categorical_count handle the two arguments that need
// the attribute numbers of the data, the first by throwing InputError.
void write_usage(std::ostream& out) {
  out << "Input format: \n"
      << "input_file \n"
      << "output_file \n"
      << "Pruning_techninque_1 (0 disabled/1 enabled) \n"
      << "Pruning_techninque_2 (0 disabled/1 enabled) \n"
      << "Pruning_techninque_3 (0 disabled/1 enabled) \n"
      << "Pruning_techninque_4 (0 disabled/1 enabled) \n"
      << "l(for pruning technique 4) \nr(for pruning technique 4) \n"
      << "number_of_result \n"
      << "number_of_right_attributes \n"
      << "number_of_ttributes\n";
}

// The page is put together from three literals with two calls between them, so the shared options
// and those of long runs are described by the code that owns them. The defaults and accepted
// values told here are plain text: a change to kOptions, search_modes or parse_arguments has to be
// repeated by hand.
void write_help(std::ostream& out) {
  out << "pairsift: pairs of attribute sets that carry much mutual information about each\n"
         "other, in transaction data.\n"
         "\n"
         "Usage: pairsift [options] input_file output_file p1 p2 p3 p4 l r number_of_result\n"
         "                n m\n"
         "\n"
         "Each line of the input lists the attributes present in one row. Attributes 0 to\n"
         "n-1 are the left (X) side, the rest the right (Y) side. The co-occurrence\n"
         "information (in bits) of every left/right attribute pair is computed, then set\n"
         "pairs are grown depth-first from the strongest starting pairs, each step valued by\n"
         "the information it adds and pruned by the switched-on tests; the best set pairs\n"
         "are kept as ranked, non-redundant results.\n"
         "\n"
         "Arguments (a text that is not a number reads as its leading number, or 0, with a\n"
         "warning on standard error):\n"
         "  input_file         transactions: per line the attribute numbers present,\n"
         "                     separated by blanks; or, with --format=baskets, per line\n"
         "                     the names of the items present; or, with --format=onehot,\n"
         "                     a table of 0/1 cells under a header of item names\n"
         "  output_file        the main report; the merge report's name derives from it\n"
         "  p1 p2 p3 p4        pruning switches, 0 off, any other integer on (p1 changes\n"
         "                     nothing; p2: a grown pair must carry more than the pairwise\n"
         "                     values inside it; p3: each step must add at least every\n"
         "                     pairwise value inside the new pair; p4: from X size l and Y\n"
         "                     size r on, a pair must beat the best total of its sizes)\n"
         "  l r                the X and Y sizes from which switch 4 applies\n"
         "  number_of_result   how many results to keep, 1 or more\n"
         "  n                  how many leading attribute numbers form the left side, 0 to\n"
         "                     the attribute count (the usage text calls it\n"
         "                     number_of_right_attributes); with --left, the number of\n"
         "                     left items it names\n"
         "  m                  accepted; no output depends on it\n"
         "\n"
         "Files written:\n"
         "  output_file                 one line per result, best first: each attribute as\n"
         "                              a:[1, 1], then mi, p, entropy, ratio, recall,\n"
         "                              allconf, oppRecall\n"
         "  recall.txt, mi.txt, opp_recall.txt\n"
         "                              one measure per result and line, in the working\n"
         "                              folder\n"
         "  <output_file>merge.txt      groups of results whose X or Y sets overlap\n"
         "\n"
         "Options (all before the arguments; \"--\" ends them; -h is the only short one):\n";
  // Goes straight under the "Options" heading that ends the text above; that text closes with a
  // line break, so the shared options start on a line of their own.
  mining::write_common_options_help(out);
  out << "  --format=FORM     how input_file is written: transactions (numbers, the\n"
         "                    default); baskets: per line the names of the items present,\n"
         "                    separated by commas, blanks around a name trimmed, quoted as\n"
         "                    in RFC 4180, a name given twice counted once, an empty line\n"
         "                    a row without items; onehot: a header line of item names,\n"
         "                    then per row a cell for each, 0 or 1 (or false or true).\n"
         "                    Items are numbered in byte order of their names (--left\n"
         "                    first), and the names name the attributes (so no --names)\n"
         "  --separator=C     baskets, onehot: the character between items or cells instead\n"
         "                    of the comma (\\t or tab for a tab)\n"
         "  --left=FILE       baskets, onehot: the left items, one name per line; they are\n"
         "                    numbered 0 to n-1 in the file's order, the other items after\n"
         "                    them, and n must be their number\n"
         "  --write-numbered=FILE\n"
         "                    baskets, onehot: also write the transactions as numbers to\n"
         "                    FILE and their names to FILE.names, to run again as\n"
         "                    pairsift --names=FILE.names FILE ...\n"
         "  --grow=all        every starting pair the switches accept grows, not only one\n"
         "                    whose value reaches the largest pairwise value (the default,\n"
         "                    --grow=best); can take far longer\n"
         "  --rank=set        each set pair is ranked by its own information: that of the\n"
         "                    events \"every X item present\" and \"every Y item present\",\n"
         "                    from its 2x2 table of row counts, in bits; mi in every report\n"
         "                    is that value. The default, --rank=increment, ranks by what\n"
         "                    the last step added. Growth and pruning are the same in both.\n"
         "                    Ends with a count of set pairs evaluated and kept on standard\n"
         "                    error, as --progress does\n"
         "  (pairsift's progress line tells no time left: the work below a starting\n"
         "  attribute is not known ahead)\n";
  write_long_run_help(out);
  out << "\n"
         "Example, in the source folder (Iris as transactions: items 0-2 the class, 3-14\n"
         "the binned measurements):\n"
         "  pairsift --quiet --tsv=iris.tsv examples/iris_transactions.txt iris_sift_out.txt\n"
         "           0 1 1 0 1 1 20 3 0\n"
         "writes iris_sift_out.txt, iris_sift_out.txtmerge.txt, iris.tsv, recall.txt, mi.txt\n"
         "and opp_recall.txt.\n"
         "\n"
         "The same flowers as baskets of named items (\"class=setosa,sepal_length=low,...\"),\n"
         "the three class items on the left side as examples/iris_left.txt lists them, and\n"
         "a numbered copy of the data with its names:\n"
         "  pairsift --format=baskets --quiet --left=examples/iris_left.txt --tsv=iris.tsv\n"
         "           --write-numbered=iris_numbered.txt examples/iris.basket\n"
         "           iris_sift_out.txt 0 1 1 0 1 1 20 3 0\n"
         "and as a one-hot table, which gives the same reports:\n"
         "  pairsift --format=onehot --quiet --left=examples/iris_left.txt --tsv=iris.tsv\n"
         "           examples/iris_onehot.csv iris_sift_out.txt 0 1 1 0 1 1 20 3 0\n";
}

// Argument k is argv[k], because argv[0] holds the place of the program name; the caller passes
// the positional arguments left after the options in that same layout. The result can carry
// warnings and an error together with converted settings, so show_usage and error must be looked
// at before the settings are used.
ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  // Guards the fixed indexes below: with argc 12 there are eleven arguments and argv[11] is the
  // last one read, while argc 11 leaves only ten and returns here with the settings untouched.
  if (argc - 1 < kArgumentCount) {
    parsed.show_usage = true;
    return parsed;
  }
  // The labels of arguments 3 to 11, as the usage text names them.
  static const char* const kLabels[] = {
      "Pruning_techninque_1", "Pruning_techninque_2", "Pruning_techninque_3",
      "Pruning_techninque_4", "l", "r", "number_of_result", "number_of_right_attributes",
      "number_of_ttributes"};
  // Starts at 3 because arguments 1 and 2 are file names. The label index is position - 3, so 3
  // maps to entry 0 and 11 to entry 8; kLabels needs kArgumentCount - 2 entries, in argument
  // order.
  for (int position = 3; position <= kArgumentCount; ++position) {
    const std::string_view text = argv[position];
    if (mining::is_whole_integer(text)) continue;
    // The number shown comes from the same c_atoi that fills the settings below, so the warning
    // tells the value the run really uses.
    parsed.warnings.push_back(mining::not_a_number_warning(
        position, kLabels[position - 3], text, std::to_string(mining::c_atoi(text))));
  }
  SiftSettings& settings = parsed.settings;
  settings.input_file = argv[1];
  settings.output_file = argv[2];
  // Switches 0 to 3 come from argv[3] to argv[6]. Any nonzero integer turns one on, so 2 and -1
  // count as on; a word without a leading number reads as 0 and leaves it off, after its warning.
  for (int t = 0; t < 4; ++t) settings.pruning[t] = mining::c_atoi(argv[3 + t]) != 0;
  settings.l = mining::c_atoi(argv[7]);
  settings.r = mining::c_atoi(argv[8]);
  settings.number_of_result = mining::c_atoi(argv[9]);
  settings.left_count = mining::c_atoi(argv[10]);
  // Kept beside the settings rather than in them, because it is an attribute number that can be
  // turned into ids only after the rows are read.
  parsed.categorical_count = mining::c_atoi(argv[11]);

  // One error at most is reported: a bad result count hides a bad left count. The message quotes
  // the argument as typed, not its converted value. The upper limit of the left count depends on
  // the data and is left to check_left_count.
  if (settings.number_of_result < 1) {
    parsed.error = "argument 9 (number_of_result): must be at least 1, got " +
                   std::string(argv[9]);
  } else if (settings.left_count < 0) {
    parsed.error = "argument 10 (number_of_right_attributes): must not be negative, got " +
                   std::string(argv[10]);
  }
  return parsed;
}

// The error string is shared: run_command_line passes the one input_options may already have
// filled, and ends the run if it is not empty after both calls.
SearchModes search_modes(const mining::CommandOptions& options, std::string& error) {
  SearchModes modes;
  // Reads one option of two values into on (true for the second); the first is the default.
  const auto choose = [&](const char* name, const char* off, const char* on_value, bool& on) {
    // An option that was not given leaves its flag false, as SearchModes starts it, which is why
    // the default value has to be the first of the two passed.
    if (!options.has(name)) return;
    const std::string value = options.value_or(name, "");
    if (value == off || value == on_value) {
      // For grow, "best" gives false and "all" gives true. The comparison is exact, so "All" is
      // refused.
      on = value == on_value;
    } else if (error.empty()) {
      error = std::string("option --") + name + ": expected " + off + " or " + on_value +
              ", got \"" + mining::printable_excerpt(value) + "\"";
    }
  };
  choose("grow", "best", "all", modes.grow_all);
  choose("rank", "increment", "set", modes.rank_set);
  return modes;
}

// Here m is an attribute number while the list holds ids. Since numbers ascends, the count of
// entries below m is also the first id not listed. With numbers 0, 2, 5, 9 and m = 5, lower_bound
// stops at index 2 and ids 0 and 1 are listed. An m of 0 or less gives an empty list, one above 9
// gives all four ids.
void apply_categorical_count(SiftContext& s, int m) {
  // The search below needs numbers to be filled; on an indexed context this returns at once.
  index_attributes(s);
  const std::vector<int>& numbers = s.ids.numbers;
  const auto listed = std::lower_bound(numbers.begin(), numbers.end(), m) - numbers.begin();
  mining::AttributePartition& p = s.attributes;
  // Emptied first so that a second call with another m replaces the list instead of adding to it.
  p.categorical_attributes.clear();
  for (int id = 0; id < listed; ++id) p.categorical_attributes.push_back(id);
  // Counts the ids listed, which can be fewer than m: 2 in the example with m = 5.
  p.categorical_count = static_cast<int>(p.categorical_attributes.size());
}

// Compares attribute numbers, not ids, so numbers no row lists count too and the check can run
// before index_attributes. A left count equal to the attribute count passes and leaves the right
// side empty; with 3 attributes, 3 is accepted and 4 throws, naming attributes 0 to 2. Negative
// counts were already refused by parse_arguments.
void check_left_count(const SiftContext& s) {
  const int n = s.ids.left_count;
  const int attributes = s.table.attribute_count;
  if (n > attributes) {
    throw mining::InputError(
        "argument 10 (number_of_right_attributes): " + std::to_string(n) +
        " left attributes, but " + s.input_file + " has only " + std::to_string(attributes) +
        " (attributes 0 to " + std::to_string(attributes - 1) + ")");
  }
}

}  // namespace pairsift
