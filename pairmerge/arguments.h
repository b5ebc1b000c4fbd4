// Command line of pairmerge: usage text, conversion and checks of the arguments.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/command_options.h"
#include "engine/output_collisions.h"

namespace pairmerge {

struct MergeProblem;

// The long options the program accepts before its positional arguments: the shared ones,
// --threads, --classes, and those of the input's form (--format, --weight, --missing).
inline const std::vector<mining::OptionSpec> kOptions = [] {
  std::vector<mining::OptionSpec> options = mining::kCommonOptions;
  options.push_back({"threads", true});
  options.push_back({"classes", true});
  options.push_back({"format", true});
  options.push_back({"weight", true});
  options.push_back({"missing", true});
  options.push_back({"no-evaluation", false});
  // Long runs: see long_run.h.
  for (const char* name : {"max-x", "max-y", "exclude", "time-limit", "stop-after", "checkpoint",
                           "checkpoint-every", "resume"}) {
    options.push_back({name, true});
  }
  return options;
}();

// The form of the input file.
enum class TableFormat {
  table,  // the weighted table: row count, attribute count, rows of values and a weight
  csv,    // a header line of column names, then rows, fields separated by commas
  tsv,    // the same with tabs
};

// How the input file is to be read: --format, --weight and --missing.
struct TableInput {
  TableFormat format = TableFormat::table;
  std::string weight_column;  // --weight: empty, every row weighs 1
  bool drop_missing = false;  // --missing=drop
  bool has_header() const { return format != TableFormat::table; }
  char separator() const { return format == TableFormat::tsv ? '\t' : ','; }
};

// Reads --format (table, csv or tsv), --weight and --missing (error or drop). Sets error,
// naming the option, for a value it does not know, for --weight or --missing without a
// table with a header, and for --names beside one (its header names the columns).
TableInput table_input(const mining::CommandOptions& options, std::string& error);

struct Arguments {
  std::string input_file;
  std::string output_file;
  std::string merging_threshold_text;
  int number_of_result = 0;
  std::vector<int> right_attributes;  // ascending, each once
  // Per right attribute: the argument position that gives it.
  std::vector<int> right_attribute_positions;
  // m: the first m attributes of the table are categorical (see set_categorical_attributes).
  int categorical_count = 0;
  // A table with a header: the right attributes and the m categorical columns as given, each
  // a column name or an attribute number, resolved once the header is read (right_attributes
  // stays empty until then).
  std::vector<std::string> right_attribute_texts;
  std::vector<std::string> categorical_texts;
};

// Writes the nine usage lines.
void write_usage(std::ostream& out);

// Writes the help text of --help: what the program does, its arguments, the files it
// writes, its options and an example on the bundled data.
void write_help(std::ostream& out);

// The class-label file of --classes must be a file that can be opened for reading; throws
// InputError naming the option and the file otherwise.
void check_class_file_option(const std::string& file_name);

// Result of reading the command line: either the arguments, or the usage text is due
// (too few arguments), or an error line.
struct ParsedArguments {
  bool show_usage = false;
  std::string error;  // empty unless an argument is unacceptable
  // One line per numeric argument read that is not wholly a number (it still reads as
  // atoi/atof read it), in argument order; said before the error line.
  std::vector<std::string> warnings;
  Arguments arguments;
};

// Converts argv leniently (atoi/atof), noting a warning for every numeric argument read that
// is not wholly a number. Too few arguments, also when the line ends before position 6+n,
// ask for the usage text (and no warnings); negative counts, a result capacity below 1 and a
// right attribute given twice are errors. The right attributes are kept in ascending order.
// For a table with a header (header true) the right attributes are kept as texts (names or
// numbers, no warnings), and the m arguments after m are read as the categorical columns:
// fewer than m of them is an error.
ParsedArguments parse_arguments(int argc, const char* const* argv, bool header = false);

// Once the table is read: gives the problem the categorical list 0 .. m-1, listing only the
// attributes the table has, so a count far above the attribute count costs no memory (the
// entries beyond the table would never be consulted).
void set_categorical_attributes(MergeProblem& problem, int m);

// Once a table with a header is read: the categorical list is the given attributes
// (ascending, each once).
void set_categorical_list(MergeProblem& problem, std::vector<int> categorical);

// Once the table is read: every right attribute must be a column of the table.
// Throws InputError naming the argument otherwise: the first, in command-line order, of
// those that are not, its position from positions (per right attribute, as
// Arguments::right_attribute_positions), or 6 + its index when positions is empty.
void check_right_attributes(const MergeProblem& problem, const std::vector<int>& positions = {});

// Two of the run's files that are one file (two outputs, or an output and an input), or
// none: from the positional arguments as given (argv[0] first; those not
// given are left out) and the options. Adds to the files of both programs the class file
// (--classes, or the one named from the input) and the search's rewritten report; without
// evaluate (--no-evaluation) the merge report and the class file named from the input are
// no files of the run. The checkpoint files are added as add_checkpoint_files does.
mining::Collision output_collision(const std::vector<const char*>& positional,
                                   const mining::RunOptions& run, bool evaluate = true,
                                   const std::string& checkpoint = "",
                                   const std::string& resume = "");

}  // namespace pairmerge
