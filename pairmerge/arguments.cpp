// Command line of pairmerge.
#include "pairmerge/arguments.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "engine/output_collisions.h"
#include "engine/report_names.h"
#include "pairmerge/long_run.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"

namespace pairmerge {

// The items stand in the order parse_arguments reads them from argv[1] on, so a change to the
// positions there needs the same change here and in write_help.
void write_usage(std::ostream& out) {
  out << "Input format: \n"
      << "input_file \n"
      << "output_file \n"
      << "Merging threshold \n"
      << "number_of_result \n"
      << "number_of_right_attributes \n"
      << "right_attribute_1, ..... , right_attribute_n \n"
      << "number_of_categorical_attributes\n"
      << "categorical_attribute_1, ...., categorical_attribute_m \n";
}

// The text is plain literals, not built from kOptions or from the parser: an option added for this
// program, or a changed rule for an argument, has to be written in here by hand.
void write_help(std::ostream& out) {
  out << "pairmerge: pairs of attribute sets that carry much mutual information about each\n"
         "other, in a table of real values with an integer weight per row.\n"
         "\n"
         "Usage: pairmerge [options] input_file output_file merging_threshold\n"
         "                 number_of_result n right_attribute_1 ... right_attribute_n m\n"
         "                 [categorical ...]\n"
         "\n"
         "For every pair of a non-empty X set of left attributes and a non-empty Y set of\n"
         "right attributes, the values of the pair's attributes are coarsened into intervals\n"
         "until both sides carry about the same information; every cell of the coarsened pair\n"
         "is scored by its mutual information (in bits) and the best cells are kept as ranked,\n"
         "non-redundant results. The results are then grouped into clusters, which are rated\n"
         "against a class-label file.\n"
         "\n"
         "Arguments (a text that is not a number reads as its leading number, or 0, with a\n"
         "warning on standard error):\n"
         "  input_file         the weighted table: row count, attribute count, then per row\n"
         "                     the values and the row's integer weight, separated by single\n"
         "                     blanks; or, with --format=csv or --format=tsv, a table with a\n"
         "                     header line of column names\n"
         "  output_file        the main report; other report names derive from it\n"
         "  merging_threshold  share of common members (0 to 1) at which two result\n"
         "                     clusters merge\n"
         "  number_of_result   how many results to keep, 1 or more\n"
         "  n                  how many right attributes follow, 0 or more\n"
         "  right_attribute_i  zero-based column numbers of the right (Y) attributes, each\n"
         "                     once and below the table's attribute count, in any order\n"
         "                     (taken in ascending order); every other column is a left\n"
         "                     (X) attribute. With a header also column names\n"
         "  m                  the first m columns are categorical (never coarsened), 0 or\n"
         "                     more; numbers after m are not read. With a header the m\n"
         "                     arguments after m name the categorical columns (names or\n"
         "                     numbers), and every column of texts is categorical too\n"
         "\n"
         "Files written:\n"
         "  output_file                 one line per result, best first: each attribute's\n"
         "                              interval, then mi, p, entropy, ratio, recall,\n"
         "                              allconf, oppRecall\n"
         "  recall.txt, mi.txt, opp_recall.txt\n"
         "                              one measure per result and line, in the working\n"
         "                              folder\n"
         "  0-0<name of output_file>    the main report as it stood whenever the best result\n"
         "                              rose above a growing threshold, beside output_file\n"
         "  <output_file>merge.txt      the clusters with their classes and purity, the\n"
         "                              documents no cluster holds, and the precision\n"
         "The class labels come from the input's file name cut at its first \".\" followed\n"
         "by \".classes\" (data.txt gives data.classes), or from --classes.\n"
         "\n"
         "Options (all before the arguments; \"--\" ends them; -h is the only short one):\n";
  // The option list is put together from three pieces: the shared options, this program's own
  // below, and the long-run ones from write_long_run_help. They are streamed one after the other
  // with nothing between them, so each literal here has to end its last line itself.
  mining::write_common_options_help(out);
  out << "  --classes=FILE    rate the clusters against this class-label file instead of\n"
         "                    the one named from input_file\n"
         "  --format=FORM     how input_file is written: table (the weighted table, the\n"
         "                    default), or csv or tsv: a header line of column names, then\n"
         "                    one row per line, fields separated by commas or tabs and\n"
         "                    quoted as in RFC 4180. A column of numbers holds numbers; the\n"
         "                    texts of any other column are coded 0, 1, 2 ... in byte\n"
         "                    order, and --tsv and --html show the texts. The column names\n"
         "                    name the attributes (so no --names)\n"
         "  --weight=NAME     csv, tsv: the column of the row weights, whole numbers from 0\n"
         "                    to 2147483647 (by name, or by number among all columns); it\n"
         "                    is no attribute. Without it every row weighs 1\n"
         "  --missing=WHAT    csv, tsv: a missing value (an empty field, NA, NaN) stops the\n"
         "                    run naming its line and column (error, the default), or its\n"
         "                    row is left out, and standard error says how many (drop)\n"
         "  --no-evaluation   no clustering of the results, no class file and no merge\n"
         "                    report: for tables whose rows are no documents; the run\n"
         "                    ends with the status of the search and its reports\n";
  write_long_run_help(out);
  out << "\n"
         "Example, in the source folder (the Iris table with the row number as attribute 1):\n"
         "  pairmerge --quiet --tsv=iris.tsv examples/iris_rowid.txt iris_out 0.5 20 1 1 0\n"
         "writes iris_out, 0-0iris_out, iris_outmerge.txt, iris.tsv, recall.txt, mi.txt\n"
         "and opp_recall.txt, rating the clusters against examples/iris_rowid.classes.\n"
         "The Iris table as CSV with its header and class column: what the measurements\n"
         "and the class (texts, so categorical; named so here too) tell of the sepal width,\n"
         "the table of iris.tsv naming the classes:\n"
         "  pairmerge --format=csv --quiet --tsv=iris.tsv examples/iris.csv iris_out 0.5 20\n"
         "            1 sepal_width 1 class\n"
         "The Wine table as TSV, its right attribute by name:\n"
         "  pairmerge --format=tsv --quiet examples/wine.tsv wine_out 0.5 20 1 alcohol 0\n"
         "Both rate the clusters against the class file named from the input\n"
         "(examples/iris.classes, examples/wine.classes).\n";
}

// Goes through the options one after another and does not stop at a bad one; refuse keeps the
// first line only, also one that error held on entry. The returned input is therefore usable only
// when error is still empty afterwards.
TableInput table_input(const mining::CommandOptions& options, std::string& error) {
  TableInput input;
  const auto refuse = [&error](const std::string& line) {
    if (error.empty()) error = line;
  };
  // The format has to be settled before the other options, because has_header() depends on it. An
  // unknown format leaves the default table: --format=xml --weight=w is refused twice, and the
  // line about --format is the one that stays.
  if (options.has("format")) {
    const std::string format = options.value_or("format", "");
    if (format == "table") {
      input.format = TableFormat::table;
    } else if (format == "csv") {
      input.format = TableFormat::csv;
    } else if (format == "tsv") {
      input.format = TableFormat::tsv;
    } else {
      refuse("option --format: expected table, csv or tsv, got \"" +
             mining::printable_excerpt(format) + "\"");
    }
  }
  const char* const needs_header =
      ": only a table with a header line has columns to name (--format=csv or --format=tsv)";
  if (options.has("weight")) {
    input.weight_column = options.value_or("weight", "");
    // An empty weight_column stands for "every row weighs 1", so --weight= with nothing after it
    // would pass for no option at all if it were not refused here.
    if (input.weight_column.empty()) {
      refuse("option --weight: needs a column name: --weight=NAME");
    } else if (!input.has_header()) {
      refuse(std::string("option --weight") + needs_header);
    }
  }
  // The value error is the default and so sets nothing, but it is accepted by name. The header
  // check below applies to it too: --missing=error with the weighted table is refused just as
  // --missing=drop is.
  if (options.has("missing")) {
    const std::string missing = options.value_or("missing", "");
    if (missing == "drop") {
      input.drop_missing = true;
    } else if (missing != "error") {
      refuse("option --missing: expected error or drop, got \"" +
             mining::printable_excerpt(missing) + "\"");
    }
    if (!input.has_header()) {
      refuse("option --missing: only a table with a header line has missing values "
             "(--format=csv or --format=tsv)");
    }
  }
  // has_header() holds for csv and tsv alone, so the two-way choice of the word in the message
  // covers every case that gets here.
  if (options.has("names") && input.has_header()) {
    refuse("option --names: the header line of the table names the columns; give --names "
           "or --format=" +
           std::string(input.format == TableFormat::csv ? "csv" : "tsv") + ", not both");
  }
  return input;
}

// Opens the file only to learn whether it can be opened; nothing is read, and the stream closes on
// return or throw.
void check_class_file_option(const std::string& file_name) {
  // Folders are tested first because opening one for reading can succeed on POSIX systems, so the
  // open below would not catch it. With ec the test does not throw: a path that cannot be examined
  // counts as no folder and is left to the open.
  std::error_code ec;
  if (std::filesystem::is_directory(file_name, ec)) {
    throw mining::InputError("option --classes: " + file_name + " is a folder, not a file");
  }
  std::ifstream in(file_name);
  if (!in.is_open()) throw mining::InputError("option --classes: cannot open " + file_name);
}

namespace {

// Notes a warning for an integer argument that atoi reads only in part, or not at all.
void note_integer(ParsedArguments& parsed, const char* const* argv, int position,
                  std::string_view label) {
  // The position is an index into argv and must be one that exists; parse_arguments calls this
  // only after checking that the line is long enough.
  const std::string_view text = argv[position];
  if (mining::is_whole_integer(text)) return;
  // The value told to the user comes from the same c_atoi that parse_arguments converts with, so
  // the warning names the number the run goes on with.
  parsed.warnings.push_back(mining::not_a_number_warning(
      position, label, text, std::to_string(mining::c_atoi(text))));
}

}  // namespace

// Positions shift with n: m stands at argv[6 + n]. For "in out 0.5 20 2 3 1 0", given is 8 and n
// is 2, the right attributes are argv[6] and argv[7], and m is argv[8]. The numbers in messages
// are these argv indexes. On an error or a call for usage it returns early with arguments partly
// filled, so a caller looks at show_usage and error first.
ParsedArguments parse_arguments(int argc, const char* const* argv, bool header) {
  ParsedArguments parsed;
  const int given = argc - 1;
  // Six is the shortest complete line: input, output, threshold, number of results, n = 0 and m.
  // Past this check argv[1] to argv[6] can be read.
  if (given < 6) {
    parsed.show_usage = true;
    return parsed;
  }
  Arguments& a = parsed.arguments;
  a.input_file = argv[1];
  a.output_file = argv[2];
  a.merging_threshold_text = argv[3];
  // The threshold is only checked for the warning here and handed on as text; the converted value
  // appears in the message and is not stored.
  if (!mining::is_whole_double(argv[3])) {
    parsed.warnings.push_back(mining::not_a_number_warning(
        3, "merging_threshold", argv[3], mining::format_double(mining::c_atof(argv[3]))));
  }
  note_integer(parsed, argv, 4, "number_of_result");
  note_integer(parsed, argv, 5, "number_of_right_attributes");
  a.number_of_result = mining::c_atoi(argv[4]);
  const int n = mining::c_atoi(argv[5]);
  // Must come before n is used in an index: with n = -3, argv[6 + n] would be the threshold
  // instead of m.
  if (n < 0) {
    parsed.error = "argument 5 (number_of_right_attributes): must not be negative, got " +
                   std::string(argv[5]);
    return parsed;
  }
  // The n right attributes and m must all be present, so given has to reach 6 + n. With given = 8
  // and n = 3 the difference is 2 and the usage text is due. Since given is at least 6 the
  // subtraction cannot go negative, and once this passes 6 + n is at most given, so the later sums
  // and indexes are in range.
  if (given - 6 < n) {  // 6 + n could overflow
    parsed.warnings.clear();  // the usage text is all that is said
    parsed.show_usage = true;
    return parsed;
  }
  // Per right attribute number: the argument that gives it (table format).
  std::vector<std::pair<int, int>> right_given;
  for (int i = 0; i < n; ++i) {
    if (header) {
      // Names and numbers alike: the header decides what each one is.
      a.right_attribute_texts.emplace_back(argv[6 + i]);
    } else {
      note_integer(parsed, argv, 6 + i, "right attribute");
      // The argument position travels with the number, so that after sorting the messages can
      // still name the argument that gave it.
      right_given.emplace_back(mining::c_atoi(argv[6 + i]), 6 + i);
    }
  }
  // Read after the right attributes, which keeps the warnings in argument order.
  note_integer(parsed, argv, 6 + n, "number_of_categorical_attributes");
  const int m = mining::c_atoi(argv[6 + n]);
  if (m < 0) {
    parsed.error = "argument " + std::to_string(6 + n) +
                   " (number_of_categorical_attributes): must not be negative, got " +
                   std::string(argv[6 + n]);
    return parsed;
  }
  // Checked only after the counts, so a line that is too short gets the usage text even when
  // argument 4 is bad, and a negative n or m is reported ahead of it.
  if (a.number_of_result < 1) {
    parsed.error = "argument 4 (number_of_result): must be at least 1, got " +
                   std::string(argv[4]);
    return parsed;
  }
  // The right attributes are a set: one named twice would end up on both sides, so it is
  // refused; the others are taken in ascending order, whatever order they were given in.
  std::stable_sort(right_given.begin(), right_given.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // Sorting has put equal numbers side by side, so comparing neighbours finds every repeat. For 3
  // 1 3 at arguments 6 to 8 the order is 1 (7), 3 (6), 3 (8), and the message names argument 8 as
  // the repeat of argument 6. The converted numbers are compared, not the texts. With a header
  // right_given is empty and nothing is compared, as names cannot be matched to columns yet.
  for (std::size_t k = 1; k < right_given.size(); ++k) {
    if (right_given[k].first != right_given[k - 1].first) continue;
    const auto later = std::max(right_given[k].second, right_given[k - 1].second);
    const auto earlier = std::min(right_given[k].second, right_given[k - 1].second);
    parsed.error = "argument " + std::to_string(later) + " (right attribute): attribute " +
                   std::to_string(right_given[k].first) + " is named twice, first by argument " +
                   std::to_string(earlier);
    return parsed;
  }
  // The two lists are filled in step: entry i of one belongs to entry i of the other, which
  // check_right_attributes relies on. Whether a number is a column of the table is left to that
  // function, since no table has been read here.
  for (const auto& [attribute, position] : right_given) {
    a.right_attributes.push_back(attribute);
    a.right_attribute_positions.push_back(position);
  }
  // Kept as given, even when it exceeds the table's attribute count; set_categorical_attributes
  // cuts it down. Without a header, arguments after m are ignored.
  a.categorical_count = m;
  if (header) {
    // The m arguments after m name the categorical columns.
    const int named = given - (6 + n);
    // With n = 1, m = 2 and given = 8, m stands at 7 and one argument follows, so the line is
    // refused. More than m arguments are accepted and the surplus is not read.
    if (named < m) {
      parsed.error = "argument " + std::to_string(6 + n) +
                     " (number_of_categorical_attributes): announces " + std::to_string(m) +
                     " categorical columns, but " + std::to_string(named) + " " +
                     (named == 1 ? "follows" : "follow");
      return parsed;
    }
    // The first name stands right after m, at 6 + n + 1. The check above guarantees that the last
    // one, at 6 + n + m, exists.
    for (int j = 0; j < m; ++j) a.categorical_texts.emplace_back(argv[7 + n + j]);
  }
  return parsed;
}

// The stored count is the shortened one, so it agrees with the length of the list: m = 1000 on a
// table of 5 attributes gives 0 to 4 and a count of 5.
void set_categorical_attributes(MergeProblem& problem, int m) {
  const int listed = std::min(m, problem.table.attribute_count);
  std::vector<int> categorical;
  for (int i = 0; i < listed; ++i) categorical.push_back(i);
  problem.attributes.categorical_count = listed;
  problem.attributes.categorical_attributes = std::move(categorical);
}

// Sorting has to come first, as std::unique drops only neighbouring repeats: 4 1 4 becomes 1 4.
// The numbers are not checked against the table here.
void set_categorical_list(MergeProblem& problem, std::vector<int> categorical) {
  std::sort(categorical.begin(), categorical.end());
  categorical.erase(std::unique(categorical.begin(), categorical.end()), categorical.end());
  // The size is taken before the list is moved away on the next line.
  problem.attributes.categorical_count = static_cast<int>(categorical.size());
  problem.attributes.categorical_attributes = std::move(categorical);
}

// The right attributes are in ascending order, not in command-line order, so the loop cannot stop
// at the first bad one. With 9 and -1 at arguments 6 and 7 and a table of 5 attributes, -1 is met
// first, but 9 is reported because its position is lower.
void check_right_attributes(const MergeProblem& problem, const std::vector<int>& positions) {
  const std::vector<int>& right = problem.attributes.right_attributes;
  // The first argument in command-line order that names no attribute.
  std::size_t bad = right.size();
  int bad_position = 0;
  for (std::size_t i = 0; i < right.size(); ++i) {
    if (right[i] >= 0 && right[i] < problem.table.attribute_count) continue;
    const int position = i < positions.size() ? positions[i] : 6 + static_cast<int>(i);
    // bad equal to right.size() means that none has been found yet; bad_position holds no real
    // position until then.
    if (bad == right.size() || position < bad_position) {
      bad = i;
      bad_position = position;
    }
  }
  if (bad == right.size()) return;
  throw mining::InputError("argument " + std::to_string(bad_position) +
                           " (right attribute): " + std::to_string(right[bad]) +
                           " is not an attribute of " + problem.input_file +
                           ", which has attributes 0 to " +
                           std::to_string(problem.table.attribute_count - 1));
}

// Only gathers names and roles; the comparison is left to find_collision. An argument that was not
// given becomes an empty name, and the files added here that derive from it are then skipped.
mining::Collision output_collision(const std::vector<const char*>& positional,
                                   const mining::RunOptions& run, bool evaluate,
                                   const std::string& checkpoint, const std::string& resume) {
  const std::string input = positional.size() > 1 ? positional[1] : "";
  const std::string output = positional.size() > 2 ? positional[2] : "";
  mining::RunFiles files = mining::common_run_files(input, output, run);
  // The report is picked out by its role text, so this literal has to stay equal to the role
  // common_run_files gives it; otherwise the report would remain in the list and could be named in
  // a collision.
  if (!evaluate) {
    // No merge report is written and no class file is read.
    std::erase_if(files.outputs,
                  [&](const mining::RunFile& file) { return file.role == "the merge report"; });
  }
  if (!output.empty()) {
    // The search rewrites its report from the first left attribute, under its prefix.
    const std::string prefix = kSearchReportPrefix;
    files.outputs.push_back({"the search's report", mining::main_report_name(output, 0, &prefix)});
  }
  // A file named by --classes counts as an input even without evaluation, so an output may not
  // share its name. The name derived from the input is used only when --classes is absent and the
  // results are evaluated.
  if (!run.classes_file.empty()) {
    files.inputs.push_back({"--classes", run.classes_file});
  } else if (!input.empty() && evaluate) {
    files.inputs.push_back({"the class file", mining::class_file_name(input)});
  }
  // Added before the search for collisions, so that the checkpoint files are compared with all the
  // others; a file put into the lists after find_collision would go unchecked.
  mining::add_checkpoint_files(files, checkpoint, resume);
  return mining::find_collision(files);
}

}  // namespace pairmerge
