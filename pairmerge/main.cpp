// Entry point of pairmerge: reads the command line, runs the search, prints the time taken.
#include <iostream>
#include <optional>

#include "engine/attribute_names.h"
#include "engine/command_options.h"
#include "engine/html_run.h"
#include "engine/null_stream.h"
#include "engine/output_collisions.h"
#include "engine/output_places.h"
#include "engine/program_run.h"
#include "engine/progress_meter.h"
#include "engine/run_clock.h"
#include "engine/tsv_report.h"
#include "pairmerge/arguments.h"
#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/header_table_input.h"
#include "pairmerge/html_report.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "pairmerge/table_reader.h"

int main(int argc, char** argv) {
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
  const mining::Collision collision =
      pairmerge::output_collision(options.positional, run, evaluate);
  if (collision.involves("--html")) {
    std::cerr << collision.line << "\n";
    return 1;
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
  const int status = mining::run_program(
      start,
      [&] {
        if (!run.names_file.empty()) names = mining::read_attribute_names(run.names_file);
        if (!run.classes_file.empty()) pairmerge::check_class_file_option(run.classes_file);
        context.emplace(a.input_file, a.output_file, a.right_attributes, a.number_of_result,
                        a.merging_threshold_text);
        context->sink.console = &console;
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
        pairmerge::run_search(*context, threads, html.wanted() ? &clusters : nullptr);
        searched = true;
        meter.finish();
        if (!run.tsv_file.empty() &&
            !mining::write_tsv_file(run.tsv_file, context->sink.result_list,
                                    static_cast<double>(table.total_weight), names, true)) {
          context->sink.reporter().report_write_failure(run.tsv_file);
        }
        const bool failed = context->sink.run_failed;
        if (!html.wanted()) context.reset();  // the page is the only reader left
        return failed;
      },
      console);
  return end(status);
}
