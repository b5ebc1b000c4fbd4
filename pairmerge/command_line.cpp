// The run of pairmerge from its command line, for its entry points.
#include "pairmerge/command_line.h"

#include <iostream>
#include <optional>

#include "engine/attribute_names.h"
#include "engine/command_options.h"
#include "engine/counted_output.h"
#include "engine/html_run.h"
#include "engine/null_stream.h"
#include "engine/output_collisions.h"
#include "engine/output_places.h"
#include "engine/program_run.h"
#include "engine/progress_meter.h"
#include "engine/run_clock.h"
#include "engine/search_stop.h"
#include "engine/tsv_report.h"
#include "pairmerge/arguments.h"
#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/header_table_input.h"
#include "pairmerge/html_report.h"
#include "pairmerge/long_run.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/run.h"
#include "pairmerge/table_reader.h"

namespace pairmerge {

int run_command_line(int argc, char** argv, const DistributionMaker& distribution) {
  const mining::ClockStamp start = mining::clock_now();
  std::ios::sync_with_stdio(false);

  const mining::ProgramStart opening =
      mining::start_program(argc, argv, pairmerge::kOptions, "pairmerge", pairmerge::write_help);
  if (opening.done()) return opening.exit_status;
  const mining::CommandOptions& options = opening.options;
  const mining::RunOptions& run = opening.run;
  const int threads = opening.threads;
  // Outputs that are one file, or an output that is an input, are refused before anything is
  // written; one that involves the page refuses at once, so no page replaces the other file.
  const bool evaluate = !options.has("no-evaluation");
  if (!evaluate && !run.classes_file.empty()) {
    std::cerr << "option --classes: no clusters are rated under --no-evaluation\n";
    return 1;
  }
  std::string long_run_error;
  const pairmerge::LongRunOptions long_run = pairmerge::long_run_options(options, long_run_error);
  if (!long_run_error.empty()) {
    std::cerr << long_run_error << "\n";
    return 1;
  }
  const mining::Collision collision = pairmerge::output_collision(
      options.positional, run, evaluate, long_run.checkpoint_file, long_run.resume_file);
  if (collision.involves("--html")) {
    std::cerr << collision.line << "\n";
    return 1;
  }
  // A checkpoint belongs to one input: its checksum is taken, and a checkpoint to resume
  // from is checked whole, before anything is written.
  mining::CheckpointHeader checkpoint;
  std::optional<pairmerge::MergeState> resumed;
  if (long_run.uses_checkpoints() && options.positional.size() > 1) {
    const std::string error =
        pairmerge::prepare_checkpoints(options, long_run, checkpoint, resumed);
    if (!error.empty()) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  // From here on every end of the run writes the page of --html, when asked for.
  mining::HtmlRun html(run.html_file, "pairmerge", argc, argv, start, threads);
  mining::AttributeNames names;
  std::optional<pairmerge::MergeContext> context;
  pairmerge::ClusterSummary clusters;
  bool searched = false;  // the results are final
  const auto end = [&](int status) {
    return html.finish(status, [&](mining::RunFacts facts) {
      std::vector<std::string> cells;
      if (searched) {
        cells = pairmerge::contingency_charts(context->problem, context->worker,
                                              context->sink.result_list, names);
      }
      return pairmerge::merge_page(std::move(facts), searched ? &*context : nullptr, names,
                                   clusters, std::move(cells));
    });
  };

  std::string input_error;
  const pairmerge::TableInput input = pairmerge::table_input(options, input_error);
  if (!input_error.empty()) {
    std::cerr << input_error << "\n";
    return end(1);
  }
  const pairmerge::ParsedArguments parsed = pairmerge::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data(), input.has_header());
  if (parsed.show_usage) {
    pairmerge::write_usage(std::cerr);
    return end(1);
  }
  for (const std::string& warning : parsed.warnings) std::cerr << warning << "\n";
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return end(1);
  }
  html.facts.input_file = parsed.arguments.input_file;
  std::string place_error = mining::check_output_places(parsed.arguments.output_file);
  if (place_error.empty() && !run.tsv_file.empty()) {
    place_error = mining::check_option_report_place("--tsv", run.tsv_file);
  }
  if (place_error.empty()) place_error = collision.line;
  if (!place_error.empty()) {
    std::cerr << place_error << "\n";
    return end(1);
  }
  const pairmerge::Arguments& a = parsed.arguments;
  mining::NullStream quiet_console;
  std::ostream& console = run.quiet ? quiet_console : std::cout;
  mining::ProgressMeter meter(html.progress_stream(), "pairs");
  // A long run counts its console text (the offset a checkpoint keeps), and a stopped one
  // writes no "Time taken": the text of the run that goes on from it follows.
  mining::SearchStop stop(long_run.stop);
  const bool long_search = stop.active() || !long_run.resume_file.empty() ||
                           long_run.max_x > 0 || long_run.max_y > 0 || !long_run.exclude.empty();
  std::optional<mining::CountingStream> counted;
  if (long_run.uses_checkpoints()) counted.emplace(console);
  const std::uint64_t console_base = resumed ? resumed->console_bytes : 0;
  std::ostream time_console(console.rdbuf());
  bool stopped = false;
  const int status = mining::run_program(
      start,
      [&] {
        if (!run.names_file.empty()) names = mining::read_attribute_names(run.names_file);
        if (!run.classes_file.empty()) pairmerge::check_class_file_option(run.classes_file);
        context.emplace(a.input_file, a.output_file, a.right_attributes, a.number_of_result,
                        a.merging_threshold_text);
        context->sink.console = counted ? &*counted : &console;
        context->problem.class_file = run.classes_file;
        context->problem.evaluate_clusters = evaluate;
        if (run.progress) context->sink.meter = &meter;
        if (input.has_header()) {
          names = pairmerge::read_header_table(context->problem, a, input, threads, std::cerr);
        } else {
          pairmerge::read_table(context->problem, threads);
          pairmerge::set_categorical_attributes(context->problem, a.categorical_count);
        }
        const mining::Table& table = context->problem.table;
        html.facts.rows = table.row_count;
        html.facts.attributes = table.attribute_count;
        html.facts.total_weight = static_cast<double>(table.total_weight);
        pairmerge::check_right_attributes(context->problem, a.right_attribute_positions);
        pairmerge::MergeProblem& problem = context->problem;
        const bool named = input.has_header() || !run.names_file.empty();
        problem.excluded = pairmerge::resolve_exclusions(
            long_run.exclude, table.attribute_count, named ? &names : nullptr, a.input_file);
        problem.max_x = long_run.max_x;
        problem.max_y = long_run.max_y;
        pairmerge::SearchControl control;
        control.stop = long_search ? &stop : nullptr;
        if (distribution) control.distribute = distribution(*context, threads);
        bool checkpoint_written = false;
        if (!long_run.checkpoint_file.empty()) {
          control.save = [&](const std::vector<int>& x, const std::vector<int>& y) {
            const std::string body =
                pairmerge::encode_merge_state(*context, x, y, console_base + counted->bytes());
            counted->flush();
            checkpoint_written =
                mining::write_checkpoint(long_run.checkpoint_file, checkpoint, body);
            if (!checkpoint_written) {
              context->sink.reporter().report_write_failure(long_run.checkpoint_file);
            }
          };
        }
        std::function<void(pairmerge::MergeContext&)> resume;
        if (resumed) {
          control.resume_x = resumed->last_x;
          control.resume_y = resumed->last_y;
          resume = [&](pairmerge::MergeContext& c) {
            pairmerge::restore_merge_state(*resumed, c);
            // The offset tells how much of an earlier run's standard output belongs to the
            // joined text (all of it after a stop; less after a crash past the checkpoint).
            std::cerr << "resuming from " << long_run.resume_file << " after "
                      << resumed->pair_counter << " pairs; the standard output of the runs "
                      << "before ends at byte " << resumed->console_bytes << "\n";
          };
        }
        stopped = pairmerge::run_search(*context, threads, html.wanted() ? &clusters : nullptr,
                                        long_search || distribution ? &control : nullptr,
                                        resume);
        if (counted) {
          counted->flush();
          if (counted->fail()) std::cout.setstate(std::ios::failbit);
        }
        meter.finish();
        std::string stop_line;
        if (stopped) {
          stop_line = pairmerge::stop_line(stop, context->sink.pair_counter,
                                           pairmerge::pair_count(problem), long_run,
                                           checkpoint_written);
          time_console.rdbuf(quiet_console.rdbuf());
        }
        if (stopped && stop.reason() == mining::StopReason::kSignal) {
          // As a signal ends a run without a checkpoint: no more reports, no page.
          console.flush();
          std::cerr << stop_line << "\n";
          std::cerr.flush();
          stop.end_by_signal();
        }
        searched = true;
        if (!run.tsv_file.empty() &&
            !mining::write_tsv_file(run.tsv_file, context->sink.result_list,
                                    static_cast<double>(table.total_weight), names, true)) {
          context->sink.reporter().report_write_failure(run.tsv_file);
        }
        const bool failed = context->sink.run_failed;
        if (!html.wanted()) context.reset();  // the page is the only reader left
        if (stopped) std::cerr << stop_line << "\n";
        return failed;
      },
      long_search ? time_console : console);
  // A run stopped before its last pair ends with status 3, unless it failed.
  return end(stopped && status == 0 ? 3 : status);
}

}  // namespace pairmerge
