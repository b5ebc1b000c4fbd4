// Entry point of pairmerge: reads the command line, runs the search, prints the time taken.
#include <iostream>

#include "engine/attribute_names.h"
#include "engine/command_options.h"
#include "engine/null_stream.h"
#include "engine/output_places.h"
#include "engine/program_run.h"
#include "engine/progress_meter.h"
#include "engine/run_clock.h"
#include "engine/tsv_report.h"
#include "pairmerge/arguments.h"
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
  const pairmerge::ParsedArguments parsed = pairmerge::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data());
  if (parsed.show_usage) {
    pairmerge::write_usage(std::cerr);
    return 1;
  }
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return 1;
  }
  std::string place_error = mining::check_output_places(parsed.arguments.output_file);
  if (place_error.empty() && !run.tsv_file.empty()) {
    place_error = mining::check_option_report_place("--tsv", run.tsv_file);
  }
  if (!place_error.empty()) {
    std::cerr << place_error << "\n";
    return 1;
  }
  const pairmerge::Arguments& a = parsed.arguments;
  mining::NullStream quiet_console;
  std::ostream& console = run.quiet ? quiet_console : std::cout;
  mining::ProgressMeter meter(std::cerr, "pairs");
  return mining::run_program(
      start,
      [&] {
        mining::AttributeNames names;
        if (!run.names_file.empty()) names = mining::read_attribute_names(run.names_file);
        if (!run.classes_file.empty()) pairmerge::check_class_file_option(run.classes_file);
        pairmerge::MergeContext context(a.input_file, a.output_file, a.right_attributes,
                                        a.number_of_result, a.merging_threshold_text);
        context.sink.console = &console;
        context.problem.class_file = run.classes_file;
        if (run.progress) context.sink.meter = &meter;
        pairmerge::read_table(context.problem, threads);
        pairmerge::set_categorical_attributes(context.problem, a.categorical_count);
        pairmerge::check_right_attributes(context.problem);
        pairmerge::run_search(context, threads);
        meter.finish();
        if (!run.tsv_file.empty() &&
            !mining::write_tsv_file(run.tsv_file, context.sink.result_list,
                                    static_cast<double>(context.problem.table.total_weight),
                                    names, true)) {
          context.sink.reporter().report_write_failure(run.tsv_file);
        }
        return context.sink.run_failed;
      },
      console);
}
