// Long options of both programs: "--name" or "--name=value" before the positional
// arguments; the first argument that does not begin with "-" (or is a lone "-" or a negative
// number such as "-1") starts the positional list, and "--" ends the options. "-h" is the one
// short option (help); any other is unknown, and an argument beginning with "--" among the
// positional ones is an option out of place (both errors), unless "--" came before them.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mining {

// One option a program accepts.
struct OptionSpec {
  std::string name;       // without the leading "--"
  bool takes_value = false;
};

// The options found and the positional arguments behind them.
struct CommandOptions {
  // Options given, by name; a flag maps to "". A repeated option keeps its last value.
  std::map<std::string, std::string> given;
  // The names of the options given, in command-line order (repeats included).
  std::vector<std::string> order;
  // argv[0] followed by the positional arguments, ready for the positional parser.
  std::vector<const char*> positional;
  std::string error;  // empty unless an option is unknown or misses or refuses a value

  bool has(const std::string& name) const { return given.count(name) > 0; }
  // The value of an option, or fallback when it was not given.
  std::string value_or(const std::string& name, const std::string& fallback) const;
};

// Splits argv into options (checked against known) and positional arguments. "-h" is
// taken as "--help" when "help" is known. Sets error, with one line, for an unknown option
// ("unknown option -q"), a malformed one, and an option after the positional arguments
// have started ("option --tsv=x.tsv: options go before the arguments").
CommandOptions parse_command_options(int argc, const char* const* argv,
                                     const std::vector<OptionSpec>& known);

// The options of a caller that holds its settings in memory, as a command line of program
// would give them ("--threads=N", and "--max-x=", "--max-y=", "--exclude=a,b" when set),
// parsed against known; a refused one throws InputError with the program's line.
CommandOptions parse_setting_options(const std::string& program, int threads,
                                     std::optional<int> max_x, std::optional<int> max_y,
                                     const std::vector<std::string>& exclude,
                                     const std::vector<OptionSpec>& known);

// The worker thread count of "--threads=N": N when it is a whole number from 1 to
// kMaxThreads, the machine's hardware threads when the option is absent; error is set
// (naming the option) otherwise.
inline constexpr int kMaxThreads = 1024;
int thread_count(const CommandOptions& options, std::string& error);

// The options both programs share besides --threads (pairmerge adds --classes).
inline const std::vector<OptionSpec> kCommonOptions = {
    {"help", false},     {"version", false}, {"quiet", false}, {"progress", false},
    {"no-progress", false}, {"names", true},  {"tsv", true},     {"html", true},
};

// What the shared options ask of a run.
struct RunOptions {
  bool help = false;
  bool version = false;
  bool quiet = false;     // no console text on standard output, "Time taken" included
  bool progress = false;  // draw the progress line on standard error
  std::string names_file;  // empty: attributes go by number
  std::string tsv_file;    // empty: no table of results
  std::string html_file;   // empty: no HTML report
  std::string classes_file;  // pairmerge: empty uses the class file named from the input
};

// Reads the shared options (and --classes when given): --progress or --no-progress,
// whichever comes last, decides on the progress line, which is otherwise drawn only when
// stderr_is_terminal. A file option with an empty value sets error (naming the option).
RunOptions run_options(const CommandOptions& options, bool stderr_is_terminal,
                       std::string& error);

// Writes the help lines of the shared options and --threads, one per option.
void write_common_options_help(std::ostream& out);

// What the opening of a program's command line settled: its options, run options and worker
// threads, or the exit status when the program is already done (help or version written to
// standard output: 0; an option refused, named on standard error: 1).
struct ProgramStart {
  CommandOptions options;
  RunOptions run;
  int threads = 0;
  int exit_status = -1;  // -1: go on with the positional arguments

  bool done() const { return exit_status >= 0; }
};

// Splits argv against known, answers --help (write_help) and --version ("name version")
// whatever the other options say once the line parses, and checks the option values and the
// place of the --html page.
ProgramStart start_program(int argc, const char* const* argv, const std::vector<OptionSpec>& known,
                           const char* name, void (*write_help)(std::ostream&));

}  // namespace mining
