// Command line of pairsift: usage text, conversion and checks of the eleven arguments.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/command_options.h"

#include "pairsift/sift_context.h"

namespace pairsift {

// The long options the program accepts before its positional arguments: the shared ones,
// --threads, those of the input (--format, --separator, --left, --write-numbered) and those
// of the search (--grow, --rank).
inline const std::vector<mining::OptionSpec> kOptions = [] {
  std::vector<mining::OptionSpec> options = mining::kCommonOptions;
  options.push_back({"threads", true});
  options.push_back({"format", true});
  options.push_back({"separator", true});
  options.push_back({"left", true});
  options.push_back({"write-numbered", true});
  options.push_back({"grow", true});
  options.push_back({"rank", true});
  // Long runs: see long_run.h.
  for (const char* name : {"max-x", "max-y", "exclude", "time-limit", "stop-after", "checkpoint",
                           "checkpoint-every", "resume"}) {
    options.push_back({name, true});
  }
  return options;
}();

// The search's opt-in modes: --grow=best (the default: a starting pair grows when its value
// reaches the largest pairwise value) or --grow=all (every accepted starting pair grows);
// --rank=increment (the default: results valued by the increment of their last step) or
// --rank=set (by the information of the set pair itself).
struct SearchModes {
  bool grow_all = false;
  bool rank_set = false;
};

// Reads --grow and --rank. A value neither option knows sets error to one line naming the
// option and the values it takes (error keeps a line set before).
SearchModes search_modes(const mining::CommandOptions& options, std::string& error);

// Number of arguments after the program name.
inline constexpr int kArgumentCount = 11;

// Writes the usage text (eleven strings, the eighth holding two lines).
void write_usage(std::ostream& out);

// Writes the help text of --help: what the program does, its arguments, the files it
// writes, its options and an example on the bundled data.
void write_help(std::ostream& out);

// Result of reading the command line: the settings, or the usage text is due (too few
// arguments), or an error line.
struct ParsedArguments {
  bool show_usage = false;
  std::string error;  // empty unless an argument is unacceptable
  // One line per argument 3 to 11 that is not wholly a number (it still reads as atoi reads
  // it), in argument order; said before the error line.
  std::vector<std::string> warnings;
  SiftSettings settings;  // categorical list left empty: see apply_categorical_count
  int categorical_count = 0;      // m, argument 11
};

// Converts argv leniently (atoi; a switch is on when its integer is not 0), noting a warning
// for every numeric argument that is not wholly a number. Fewer than eleven arguments ask
// for the usage text (and no warnings); a result capacity below 1 and a negative left count
// are errors. Arguments after the eleventh are ignored.
ParsedArguments parse_arguments(int argc, const char* const* argv);

// Once the transactions are read: the categorical attributes become 0 .. m-1, listed by id
// as far as attributes are present in some row (no step looks further), so a huge m costs
// no memory. Indexes the attributes when that is not done yet.
void apply_categorical_count(SiftContext& s, int m);

// Once the transactions are read: the left count must not exceed attribute_count.
// Throws InputError naming the argument otherwise.
void check_left_count(const SiftContext& s);

}  // namespace pairsift
