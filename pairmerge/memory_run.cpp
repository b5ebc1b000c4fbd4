// A pairmerge run for a caller that holds its table and settings in memory.
#include "pairmerge/memory_run.h"

#include <chrono>
#include <limits>
#include <new>
#include <sstream>
#include <utility>

#include "engine/command_options.h"
#include "engine/input_error.h"
#include "engine/null_stream.h"
#include "engine/report_names.h"
#include "engine/reports.h"
#include "engine/search_stop.h"
#include "engine/tsv_report.h"
#include "pairmerge/header_table_input.h"
#include "pairmerge/long_run.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/result_clustering.h"
#include "pairmerge/run.h"
#include "pairmerge/table_reader.h"

namespace pairmerge {

namespace {

using Clock = std::chrono::steady_clock;

// Carries out a whole run from a request: the settings are rewritten as command-line text and
// parsed, the table is read, exclusions and bounds are set, and the search fills the sink. The
// problem and the sink live in one MergeContext that the steps of run_merge share, so their order
// matters: the search set-up needs the finished table, and the results leave the sink only after
// scoring and report writing. Warnings are gathered as notes in the outcome, while refused
// settings and exhausted memory end in an InputError.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The options of the request as the command line gives them, read by the program's own
// readers so that a value they refuse is refused in the same words.
struct RequestOptions {
  int threads = 1;
  LongRunOptions long_run;
};

RequestOptions read_request_options(const MergeRequest& request) {
  const mining::CommandOptions options = mining::parse_setting_options(
      "pairmerge", request.threads, request.max_x, request.max_y, request.exclude, kOptions);
  RequestOptions read;
  std::string error;
  // Both readers report through the same string, so the second runs only when the first left it
  // empty, and the first complaint is the one thrown.
  read.threads = mining::thread_count(options, error);
  if (error.empty()) read.long_run = long_run_options(options, error);
  if (!error.empty()) throw mining::InputError(error);
  return read;
}

// The positional arguments of the request, read as the program reads its command line.
Arguments read_request_arguments(const MergeRequest& request, const std::string& output_file,
                                 std::ostream& notes) {
  const bool header = request.source.input.has_header();
  // The order is that of the command line, with the program name as entry 0 and each attribute
  // list preceded by its length: right attributes 4 and 7 become "2", "4", "7".
  std::vector<std::string> args = {"pairmerge", request.source.name, output_file,
                                   request.threshold, request.results,
                                   std::to_string(request.right.size())};
  args.insert(args.end(), request.right.begin(), request.right.end());
  if (header) {
    args.push_back(std::to_string(request.categorical.size()));
    args.insert(args.end(), request.categorical.begin(), request.categorical.end());
  } else {
    args.emplace_back("0");  // the categorical list is set once the table is read
  }
  // These pointers refer to the strings in args, so args must not change until parsing is done.
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const ParsedArguments parsed =
      parse_arguments(static_cast<int>(argv.size()), argv.data(), header);
  for (const std::string& warning : parsed.warnings) notes << warning << "\n";
  if (!parsed.error.empty()) throw mining::InputError(parsed.error);
  return parsed.arguments;
}

// A table without a header line names its categorical attributes by number.
void set_numbered_categorical(MergeProblem& problem, const MergeRequest& request) {
  // The attribute numbers serve as column names here, so that choose_columns can look up a text
  // such as "2" among "0", "1", "2".
  std::vector<std::string> numbers;
  for (int a = 0; a < problem.table.attribute_count; ++a) numbers.push_back(std::to_string(a));
  Arguments named;
  named.categorical_texts = request.categorical;
  // Their argument positions follow the right attributes', as on a command line with a header.
  named.right_attribute_texts.clear();
  ColumnChoice choice = choose_columns(named, numbers, nullptr, problem.input_file);
  set_categorical_list(problem, std::move(choice.categorical));
}

std::string report_path(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name; "out" and "out/" both give "out/name".
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string MergeOutcome::tsv() const {
  // The text is built anew at each call from the results, weight and names stored in the outcome.
  std::ostringstream out;
  mining::write_tsv(out, results, total_weight, names, true);
  return out.str();
}

MergeOutcome run_merge(const MergeRequest& request, const MergeSinks& sinks) {
  const Clock::time_point start = Clock::now();
  MergeOutcome outcome;
  // The sink keeps pointers to notes and dropped, so both are declared before the context and
  // outlive it.
  std::ostringstream notes;
  mining::NullStream dropped;
  const bool write_files = !request.report_folder.empty();
  const std::string output_file = report_path(request.report_folder, request.report_name);

  const Arguments a = read_request_arguments(request, output_file, notes);
  const RequestOptions options = read_request_options(request);
  MergeContext context(a.input_file, a.output_file, a.right_attributes, a.number_of_result,
                       a.merging_threshold_text);
  MergeProblem& problem = context.problem;
  MergeSink& sink = context.sink;
  sink.console = sinks.console != nullptr ? sinks.console : &dropped;
  sink.errors = &notes;
  sink.meter = sinks.meter;
  // Presence alone decides: a list of classes that is given but empty still turns cluster
  // evaluation on.
  problem.evaluate_clusters = request.classes.has_value();

  try {
    if (request.source.in_memory) {
      std::istringstream text(request.source.text);
      outcome.names =
          read_header_table(problem, a, request.source.input, options.threads, notes, &text);
    } else if (request.source.input.has_header()) {
      outcome.names =
          read_header_table(problem, a, request.source.input, options.threads, notes);
    } else {
      read_table(problem, options.threads);
      // The categorical list has to wait until here, because the column numbers it is matched
      // against depend on the attribute count of the table just read.
      set_numbered_categorical(problem, request);
    }
  } catch (const std::bad_alloc&) {
    // The row count is taken before the table is replaced, which would lose it. Dropping the table
    // first gives memory back for building the message.
    const std::size_t rows = problem.table.rows.size();
    problem.table = mining::Table{};
    throw mining::InputError(problem.input_file + ": out of memory after reading " +
                             std::to_string(rows) + " rows");
  }
  const mining::Table& table = problem.table;
  outcome.rows = table.row_count;
  outcome.attributes = table.attribute_count;
  outcome.total_weight = static_cast<double>(table.total_weight);
  check_right_attributes(problem, a.right_attribute_positions);
  const bool named = request.source.input.has_header();
  // Names are passed only for a table with a header; otherwise the excluded items must be numbers.
  // Exclusions and bounds go into the problem before set_up_search and pair_count receive it.
  problem.excluded =
      resolve_exclusions(options.long_run.exclude, table.attribute_count,
                         named ? &outcome.names : nullptr, a.input_file);
  problem.max_x = options.long_run.max_x;
  problem.max_y = options.long_run.max_y;
  // Counted from the start of the function, so it includes parsing the settings and resolving the
  // exclusions as well as reading the table.
  outcome.read_seconds = seconds_since(start);

  const Clock::time_point search_start = Clock::now();
  // While it runs, the search rewrites the reports whenever its best result rises; with no
  // folder to write to, no rise is ever due.
  std::optional<mining::ReportFolder> folder;
  // Reached only after the table and the columns have been accepted, so a refused request throws
  // before this. The object lives until the function returns, past the final reports.
  if (write_files) folder.emplace(output_file, request.report_folder);
  set_up_search(context, options.threads);
  // No finite score exceeds infinity. This follows set_up_search, so a threshold set there cannot
  // replace it.
  if (!write_files) sink.report_threshold = std::numeric_limits<double>::infinity();
  SearchControl control;
  control.stop = sinks.stop;
  outcome.pairs_total = pair_count(problem);
  try {
    // Without a stop the search gets a null control and runs to its end. control is a local that
    // must outlive this call, as the search works through its address.
    outcome.stopped =
        search_pairs(context, PairStrategy{}, options.threads, sinks.stop ? &control : nullptr);
  } catch (const std::bad_alloc&) {
    throw mining::InputError("out of memory during the search of " + problem.input_file);
  }
  outcome.pairs_evaluated = sink.pair_counter;
  // A stopped search has covered only part of the pairs, so clusters are not scored and final
  // reports are not written here. The results so far are still returned, and callers must check
  // stopped before taking them as complete.
  if (!outcome.stopped) {
    if (request.classes) {
      ClassLabels classes;
      classes.file_name = "(classes given)";
      // The labels are copied because the request is const; the copy is then moved into the
      // scoring.
      classes.labels = *request.classes;
      ClusterSummary summary;
      const std::string merge_report = mining::merge_report_name(problem.output_file);
      score_clusters(cluster_results(sink.result_list, problem.merging_threshold), problem,
                     std::move(classes), write_files ? &merge_report : nullptr, sink.reporter(),
                     &summary);
      outcome.clusters = std::move(summary);
    }
    if (write_files) write_sink_reports(problem, sink, nullptr);
  }
  // Covers the set-up, the scoring of clusters and the final reports as well as the search itself.
  outcome.search_seconds = seconds_since(search_start);
  // Moving the list empties the sink's hold on it, so this must stay below the clustering and the
  // report writing, which work from the sink.
  outcome.results = std::move(sink.result_list);
  outcome.failed = sink.run_failed;
  // Taken at the end so that lines written through sink.errors up to here are included.
  outcome.notes = notes.str();
  return outcome;
}

}  // namespace pairmerge
