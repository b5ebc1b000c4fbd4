// Splitting the command line into long options and positional arguments.
#include "engine/command_options.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <ostream>
#include <string_view>
#include <thread>

#include "engine/input_error.h"
#include "engine/output_places.h"
#include "engine/progress_meter.h"
#include "engine/report_file.h"
#include "engine/version.h"

namespace mining {

// The fallback stands in only for an option that is absent: one given as a flag or as "--tsv=" has
// an entry, so its empty string comes back instead.
std::string CommandOptions::value_or(const std::string& name, const std::string& fallback) const {
  const auto it = given.find(name);
  return it == given.end() ? fallback : it->second;
}

namespace {

// A negative number ("-1", "-0.5", "-.5") is a positional argument, not a short option.
bool negative_number(std::string_view arg) {
  // Only the opening characters are looked at, so "-1x" passes as well; "-" and "-." do not. The
  // size checks come before each index, which keeps arg[1] and arg[2] within the text.
  if (arg.size() < 2 || arg[0] != '-') return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return digit(arg[1]) || (arg[1] == '.' && arg.size() > 2 && digit(arg[2]));
}

}  // namespace

// Works in two passes over one index: the first takes options up to the first positional argument
// or "--", the second collects the rest from there. Every refusal returns at once with error set,
// and the options read before it stay in given and order, so a caller has to look at error first.
CommandOptions parse_command_options(int argc, const char* const* argv,
                                     const std::vector<OptionSpec>& known) {
  CommandOptions out;
  // Slot 0 holds the program name even for an empty argv, so the positional arguments start at
  // index 1.
  out.positional.push_back(argc > 0 ? argv[0] : "");
  const auto find = [&known](std::string_view name) -> const OptionSpec* {
    for (const OptionSpec& option : known) {
      if (option.name == name) return &option;
    }
    return nullptr;
  };
  int i = 1;
  bool ended = false;  // "--" ended the options
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      // Steps past the "--" itself, so that the second pass does not collect it as an argument.
      ++i;
      ended = true;
      break;
    }
    // Where "help" is not among the known options, "-h" falls through to the unknown short options
    // below.
    if (arg == "-h" && find("help") != nullptr) {
      out.given["help"] = "";
      out.order.emplace_back("help");
      continue;
    }
    // A lone "-" is shorter than two characters and ends the options here, as a plain word or a
    // negative number does; i stays on it, so it becomes the first positional argument.
    if (arg.size() < 2 || arg[0] != '-' || negative_number(arg)) break;
    if (arg[1] != '-') {
      out.error = "unknown option " + printable_excerpt(arg);
      return out;
    }
    const std::string_view body = arg.substr(2);
    // The first "=" splits name from value, so "--tsv=a=b.tsv" gives the name "tsv" and the value
    // "a=b.tsv". Without one, eq is npos and substr takes the whole body as the name.
    const std::size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    const OptionSpec* option = find(name);
    if (option == nullptr) {
      out.error = "unknown option --" + std::string(name) + " (see --help)";
      return out;
    }
    // Only a missing "=" is refused here. "--tsv=" passes with an empty value, which run_options
    // then refuses for the file options.
    if (option->takes_value && eq == std::string_view::npos) {
      out.error = "option --" + std::string(name) + " needs a value: --" + std::string(name) +
                  "=VALUE";
      return out;
    }
    if (!option->takes_value && eq != std::string_view::npos) {
      out.error = "option --" + std::string(name) + " takes no value";
      return out;
    }
    // order keeps each repeat while given keeps the last value; run_options needs the order to
    // decide between --progress and --no-progress.
    out.order.emplace_back(name);
    out.given[std::string(name)] =
        eq == std::string_view::npos ? std::string() : std::string(body.substr(eq + 1));
  }
  // Once the positional arguments have started, an option is out of place (unless "--"
  // ended the options before them); it would otherwise be read as an argument.
  for (int k = i; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (!ended && arg.size() >= 2 && arg.substr(0, 2) == "--") {
      out.error = "option " + printable_excerpt(arg) + ": options go before the arguments";
      // Drops the arguments gathered so far and leaves just the program name, as the errors of the
      // first pass do.
      out.positional.resize(1);
      return out;
    }
    out.positional.push_back(argv[k]);
  }
  return out;
}

int thread_count(const CommandOptions& options, std::string& error) {
  if (!options.has("threads")) {
    // hardware_concurrency may return 0 when the number is not known, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  const std::string text = options.value_or("threads", "");
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars takes no leading blank or plus sign and stops at the first character that is no
  // digit: "8x" parses as 8 but leaves end before the "x" and is refused. An empty value or one
  // too large for int shows in ec.
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxThreads) {
    error = "option --threads: expected a whole number from 1 to " + std::to_string(kMaxThreads) +
            ", got \"" + text + "\"";
    return 0;
  }
  return n;
}


RunOptions run_options(const CommandOptions& options, bool stderr_is_terminal,
                       std::string& error) {
  RunOptions run;
  run.help = options.has("help");
  run.version = options.has("version");
  run.quiet = options.has("quiet");
  run.progress = stderr_is_terminal;
  // Walks the options as they were typed, so "--progress --no-progress" ends with no progress line
  // and the reverse order with one.
  for (const std::string& name : options.order) {
    if (name == "progress") run.progress = true;
    if (name == "no-progress") run.progress = false;
  }
  const auto file = [&](const char* name, std::string& into) {
    if (!options.has(name)) return;
    into = options.value_or(name, "");
    // An error already set, by the parser or by an earlier file option, is kept, so the user sees
    // the first one.
    if (into.empty() && error.empty()) {
      error = std::string("option --") + name + ": needs a file name: --" + name + "=FILE";
    }
  };
  file("names", run.names_file);
  file("tsv", run.tsv_file);
  file("html", run.html_file);
  file("classes", run.classes_file);
  return run;
}

void write_common_options_help(std::ostream& out) {
  out << "  -h, --help        this text on standard output, then exit\n"
         "  --version         the program's name and version, then exit\n"
         "  --quiet           no console text on standard output (progress marks, \"Time\n"
         "                    taken\"); errors still go to standard error, reports unchanged\n"
         "  --progress        a self-rewriting progress line on standard error: work done\n"
         "                    and total, rate, and time left where the work ahead is known\n"
         "                    (default when standard error is a terminal)\n"
         "  --no-progress     no progress line\n"
         "  --threads=N       worker threads, 1 to "
      << kMaxThreads
      << " (default: the machine's hardware threads)\n"
         "  --names=FILE      attribute names, one per line: line k names attribute k-1,\n"
         "                    as the name alone or as k-1, a tab and the name; used in\n"
         "                    the table of --tsv\n"
         "  --tsv=FILE        also write the final results as a tab-separated table, one row\n"
         "                    per result, best first, with the header\n"
         "                    rank x y mi support count confidence reverse_confidence\n"
         "                    all_confidence lift entropy ratio\n"
         "  --html=FILE       also write a self-contained HTML report: the run's facts, the\n"
         "                    results as a sortable table and charts of them; opens in any\n"
         "                    browser without a network and prints on paper\n";
}

namespace {

// The status of an answer written to standard output (help, version): 0, or 1 with one line
// on standard error when it could not be written (a full device, a closed pipe).
int answered_on_standard_output() {
  // Text may still sit in the stream's buffer, and a failed write shows only once it is flushed;
  // the state is therefore tested after the flush.
  std::cout.flush();
  if (!std::cout.fail()) return 0;
  std::cerr << "cannot write standard output\n";
  return 1;
}

}  // namespace

ProgramStart start_program(int argc, const char* const* argv, const std::vector<OptionSpec>& known,
                           const char* name, void (*write_help)(std::ostream&)) {
  // From the first file a run may write (an early page of --html included), a signal removes
  // its temporaries, and a closed pipe or the file-size limit is a failed write.
  install_report_cleanup();
  ProgramStart start;
  start.options = parse_command_options(argc, argv, known);
  // error starts as the parser's error and also collects those of the option values, while
  // start.options.error stays the parser's alone. The help and version tests below use the latter,
  // so "--help --tsv=" still prints the help.
  std::string error = start.options.error;
  start.run = run_options(start.options, stderr_is_terminal(), error);
  // Help and version answer whatever the other options say, once the line parses.
  if (start.options.error.empty() && start.run.help) {
    write_help(std::cout);
    start.exit_status = answered_on_standard_output();
    return start;
  }
  if (start.options.error.empty() && start.run.version) {
    std::cout << name << " " << kVersion << "\n";
    start.exit_status = answered_on_standard_output();
    return start;
  }
  // Each check runs only if those before it passed, so one line at most is reported; threads stays
  // 0 when an earlier check failed.
  if (error.empty()) start.threads = thread_count(start.options, error);
  // The page of --html is written at every end of the run, so its place is checked first.
  if (error.empty() && !start.run.html_file.empty()) {
    error = check_option_report_place("--html", start.run.html_file);
  }
  if (!error.empty()) {
    std::cerr << error << "\n";
    start.exit_status = 1;
  }
  return start;
}

CommandOptions parse_setting_options(const std::string& program, int threads,
                                     std::optional<int> max_x, std::optional<int> max_y,
                                     const std::vector<std::string>& exclude,
                                     const std::vector<OptionSpec>& known) {
  std::vector<std::string> args = {program, "--threads=" + std::to_string(threads)};
  if (max_x) args.push_back("--max-x=" + std::to_string(*max_x));
  if (max_y) args.push_back("--max-y=" + std::to_string(*max_y));
  if (!exclude.empty()) {
    std::string list;
    for (const std::string& item : exclude) list += (list.empty() ? "" : ",") + item;
    args.push_back("--exclude=" + list);
  }
  std::vector<const char*> argv;
  // The pointers are taken once args is complete, since a later push_back could move the strings
  // and leave them dangling.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  CommandOptions options = parse_command_options(static_cast<int>(argv.size()), argv.data(), known);
  if (!options.error.empty()) throw InputError(options.error);
  return options;
}

}  // namespace mining
