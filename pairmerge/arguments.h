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
// --threads and --classes.
inline const std::vector<mining::OptionSpec> kOptions = [] {
  std::vector<mining::OptionSpec> options = mining::kCommonOptions;
  options.push_back({"threads", true});
  options.push_back({"classes", true});
  return options;
}();

struct Arguments {
  std::string input_file;
  std::string output_file;
  std::string merging_threshold_text;
  int number_of_result = 0;
  std::vector<int> right_attributes;
  // m: the first m attributes of the table are categorical (see set_categorical_attributes).
  int categorical_count = 0;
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
  Arguments arguments;
};

// Converts argv leniently (atoi/atof). Too few arguments, also when the line ends before
// position 6+n, ask for the usage text; negative counts and a result capacity below 1
// are errors.
ParsedArguments parse_arguments(int argc, const char* const* argv);

// Once the table is read: gives the problem the categorical list 0 .. m-1, listing only the
// attributes the table has, so a count far above the attribute count costs no memory (the
// entries beyond the table would never be consulted).
void set_categorical_attributes(MergeProblem& problem, int m);

// Once the table is read: every right attribute must be a column of the table.
// Throws InputError naming the argument otherwise.
void check_right_attributes(const MergeProblem& problem);

// Two of the run's files that are one file (two outputs, or an output and an input), or
// none: from the positional arguments as given (argv[0] first; those not
// given are left out) and the options. Adds to the files of both programs the class file
// (--classes, or the one named from the input) and the search's rewritten report.
mining::Collision output_collision(const std::vector<const char*>& positional,
                             const mining::RunOptions& run);

}  // namespace pairmerge
