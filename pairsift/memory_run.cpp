// A pairsift run for a caller that holds its transactions and settings in memory.
#include "pairsift/memory_run.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "engine/command_options.h"
#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "engine/null_stream.h"
#include "engine/reports.h"
#include "engine/search_stop.h"
#include "engine/tsv_report.h"
#include "pairsift/arguments.h"
#include "pairsift/attribute_ids.h"
#include "pairsift/basket_reader.h"
#include "pairsift/long_run.h"
#include "pairsift/memory_need.h"
#include "pairsift/merge_report.h"
#include "pairsift/named_input.h"
#include "pairsift/onehot_reader.h"
#include "pairsift/run.h"
#include "pairsift/set_extension.h"
#include "pairsift/sift_context.h"
#include "pairsift/transaction_reader.h"

namespace pairsift {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time during a run cannot make a
// duration negative.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The options of the request as the command line gives them, read by the program's own
// readers so that a value they refuse is refused in the same words.
struct RequestOptions {
  int threads = 1;
  LongRunOptions long_run;
};

RequestOptions read_request_options(const SiftRequest& request) {
  const mining::CommandOptions options = mining::parse_setting_options(
      "pairsift", request.threads, request.max_x, request.max_y, request.exclude, kOptions);
  RequestOptions read;
  std::string error;
  read.threads = mining::thread_count(options, error);
  // The second reader runs only when the thread count was accepted, so error still holds the first
  // refusal when it is thrown below.
  if (error.empty()) read.long_run = long_run_options(options, error);
  if (!error.empty()) throw mining::InputError(error);
  return read;
}

// The eleven positional arguments of the request, read as the program reads them.
ParsedArguments read_request_arguments(const SiftRequest& request, const std::string& output,
                                       std::ostream& notes) {
  const bool named = request.source.format != InputFormat::transactions;
  // For named formats the number of left items decides n and left_count is ignored: three left
  // items give n = 3 whatever left_count holds.
  const int n = named ? static_cast<int>(request.left_items.size()) : request.left_count;
  // The order must match what parse_arguments expects, with the program name in slot 0 as in a
  // real argv. The results setting is passed on as the text given, so the parser judges it.
  std::vector<std::string> args = {"pairsift", request.source.name, output};
  for (const bool on : request.pruning) args.emplace_back(on ? "1" : "0");
  args.push_back(std::to_string(request.l));
  args.push_back(std::to_string(request.r));
  args.push_back(request.results);
  args.push_back(std::to_string(n));
  args.push_back(std::to_string(request.categorical_count));
  std::vector<const char*> argv;
  // argv points into the strings of args, so args must be complete before this loop and stay
  // unchanged until the parser returns.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  ParsedArguments parsed = parse_arguments(static_cast<int>(argv.size()), argv.data());
  for (const std::string& warning : parsed.warnings) notes << warning << "\n";
  if (!parsed.error.empty()) throw mining::InputError(parsed.error);
  return parsed;
}

// The left items as a --left file would give them, item k standing for line k: trimmed of
// blanks, none empty, none with a control character, none given twice.
std::vector<LeftItem> left_items(const std::vector<std::string>& names) {
  std::vector<LeftItem> items;
  std::unordered_map<std::string, long long> given_at;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto number = static_cast<long long>(k + 1);
    // Trimming comes before every check, so a name made only of blanks counts as empty, and "milk"
    // and " milk " count as the same item.
    const std::string_view name = trim_blanks(names[k]);
    const std::string where = "left item " + std::to_string(number);
    if (name.empty()) throw mining::InputError(where + ": the name is empty");
    const int control = mining::first_control_character(name);
    if (control >= 0) {
      throw mining::InputError(where + ": a name must not hold the control character " +
                               mining::control_character_name(control));
    }
    // emplace leaves an existing entry alone, so seen->second is the number of the first use:
    // milk, tea, milk is refused as left items 1 and 3.
    const auto [seen, added] = given_at.emplace(std::string(name), number);
    if (!added) {
      throw mining::InputError("left items " + std::to_string(seen->second) + " and " +
                               std::to_string(number) + " both name " +
                               mining::quoted_excerpt(name));
    }
    items.push_back({std::string(name), number});
  }
  return items;
}

// The input stream of the source: its text, or its file opened as the program opens it.
std::unique_ptr<std::istream> open_source(const SiftSource& source) {
  // Binary mode hands the reader the bytes as stored, without translation of line ends on
  // platforms that do that.
  if (source.in_memory) return std::make_unique<std::istringstream>(source.text);
  auto in = std::make_unique<std::ifstream>(source.name, std::ios::binary);
  // A folder opens as a stream but reads as an empty file; it is no input file either.
  std::error_code ignored;
  // The error_code overload keeps a failing status query from throwing; the path then simply does
  // not count as a folder.
  if (!in->is_open() || std::filesystem::is_directory(source.name, ignored)) {
    throw mining::InputError("Input file cannot be opened ");
  }
  return in;
}

// Reads the source into the context's table; returns the item names of named input.
std::vector<std::string> read_source(SiftContext& s, const SiftRequest& request) {
  const SiftSource& source = request.source;
  if (source.format == InputFormat::transactions) {
    if (!source.in_memory) {
      read_transactions(s);  // with the program's line on tokens that are not numbers
    } else {
      std::istringstream in(source.text);
      parse_transactions(in, s.input_file, s.table);
    }
    // Plain transactions carry numbers instead of names, so there is no name list to return.
    return {};
  }
  // The source is opened before the left items are checked, so when both are bad the caller hears
  // about the file first.
  std::unique_ptr<std::istream> in = open_source(source);
  NamedReadSettings settings;
  settings.separator = source.separator;
  settings.left = left_items(request.left_items);
  settings.left_file = "(left items given)";
  settings.available_bytes = mining::memory_available();
  if (source.format == InputFormat::onehot) {
    return parse_onehot(*in, s.input_file, settings, s.table);
  }
  return parse_baskets(*in, s.input_file, settings, s.table);
}

std::string report_path(const std::string& folder, const std::string& name) {
  // Without a folder the bare name is kept; otherwise exactly one slash is added if missing, so
  // "out" and "out/" both give "out/name".
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string SiftOutcome::tsv() const {
  // The text is built anew on each call from results, rows and names. After a run on plain
  // transactions names is still as default constructed.
  std::ostringstream out;
  mining::write_tsv(out, results, static_cast<double>(rows), names, false);
  return out.str();
}

// Settings are checked before any input is read, then come reading, indexing, limits, the memory
// checks and the search. Refused input and exhausted memory leave as InputError, while a stopped
// run returns normally with stopped set and the results it has.
SiftOutcome run_sift(const SiftRequest& request, const SiftSinks& sinks) {
  const Clock::time_point start = Clock::now();
  SiftOutcome outcome;
  // Collects the argument warnings and all that the context writes to its error stream. It reaches
  // the caller only through outcome.notes, so a run that throws hands none of it over. Like
  // dropped, it is declared before the context, which keeps a pointer to it.
  std::ostringstream notes;
  mining::NullStream dropped;
  const bool write_files = !request.report_folder.empty();
  const std::string output_file = report_path(request.report_folder, request.report_name);

  const ParsedArguments parsed = read_request_arguments(request, output_file, notes);
  const RequestOptions options = read_request_options(request);
  SiftSettings settings = parsed.settings;
  // These two settings have no positional argument, so they are added after parsing and before the
  // context is built from the settings.
  settings.grow_all = request.grow_all;
  settings.rank_set = request.rank_set;
  SiftContext s(settings);
  std::ostream& console = sinks.console != nullptr ? *sinks.console : dropped;
  s.console = &console;
  s.errors = &notes;
  s.meter = sinks.meter;

  const bool named = request.source.format != InputFormat::transactions;
  std::vector<std::string> item_names;
  try {
    if (named) console << "Reading in file\n";
    item_names = read_source(s, request);
  } catch (const std::bad_alloc&) {
    // The rows are counted before the table is replaced, and the table is released before the
    // message is built, since building it needs memory too.
    const std::size_t rows = s.table.rows.size();
    s.table = mining::Table{};
    throw mining::InputError(s.input_file + ": out of memory after reading " +
                             std::to_string(rows) + " rows");
  }
  if (named) outcome.names = mining::AttributeNames(item_names);
  outcome.rows = s.table.row_count;
  outcome.attributes = s.table.attribute_count;
  check_left_count(s);
  // Indexing must come before the limits and the memory estimate: apply_search_limits requires an
  // indexed context, and the estimate throws std::logic_error without one.
  index_attributes(s);
  const std::vector<int> excluded =
      resolve_exclusions(options.long_run.exclude, s.table.attribute_count,
                         named ? &outcome.names : nullptr, s.input_file);
  apply_search_limits(s, excluded, options.long_run.max_x, options.long_run.max_y);
  // The context keeps a pointer to this local, so it must live until the search is over. It is
  // attached only when the caller gave a stop.
  SiftControl control;
  if (sinks.stop != nullptr) {
    control.stop = sinks.stop;
    s.control = &control;
  }
  // One reading serves all three decisions below, so they agree with each other. A reading of 0
  // means unknown: nothing is refused, all wanted threads start and the result records have no
  // bound.
  const std::int64_t available = mining::memory_available();
  check_memory_need(s, available);
  outcome.threads = threads_to_start(s, options.threads, available);
  // The budget is worked out for the threads granted, not those wanted, because the need of each
  // worker is set aside first.
  s.result_list.record_budget = result_record_budget(s, available, outcome.threads);
  apply_categorical_count(s, parsed.categorical_count);
  outcome.read_seconds = seconds_since(start);

  // The search as run_search does it, with the reports written only to a folder given.
  const Clock::time_point search_start = Clock::now();
  set_up_search(s, outcome.threads);
  console << "Start extend\n";
  mining::SearchStop* stop = sinks.stop;
  if (stop != nullptr) stop->start();
  try {
    outcome.stopped = seed_pairs(s, outcome.threads).stopped;
  } catch (const mining::ResultListFull& full) {
    throw mining::InputError(
        s.input_file + ": the result list outgrew the memory available to this run at " +
        std::to_string(full.records()) + " results (number_of_result = " +
        std::to_string(s.result_list.number_of_result) +
        "); a smaller number_of_result keeps it within");
  } catch (const std::bad_alloc&) {
    throw mining::InputError("out of memory during the search of " + s.input_file);
  }
  if (stop != nullptr) {
    // Catches a signal that came too late for the search to notice. The run then counts as stopped
    // even though the search finished, and it must be asked before the signals are released.
    if (!outcome.stopped && stop->signal_pending()) outcome.stopped = true;
    stop->release_signals();
  }
  // Files are written only for a complete run, so the results of a stopped one are found in the
  // outcome alone.
  if (!outcome.stopped && write_files) {
    const mining::ReportFolder folder(s.output_file, request.report_folder);
    write_merge_report(s);
    mining::write_reports(s.result_list, s.output_file, 0, nullptr, s.reporter());
  }
  outcome.search_seconds = seconds_since(search_start);
  outcome.sets_evaluated = s.sets_evaluated;
  outcome.units_total = s.unit_total;
  outcome.counts_line = search_counts_line(s);
  // The list is moved out last of all uses: the reports and the counts line above are made while
  // the context still holds it, and nothing may read it from the context afterwards.
  outcome.results = std::move(s.result_list);
  outcome.failed = s.run_failed;
  outcome.notes = notes.str();
  return outcome;
}

}  // namespace pairsift
