// The run of pairsift from its command line, for its entry points.
#include "pairsift/command_line.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/command_options.h"
#include "engine/counted_output.h"
#include "engine/html_run.h"
#include "engine/memory_available.h"
#include "pairsift/sift_context.h"
#include "engine/null_stream.h"
#include "engine/output_collisions.h"
#include "engine/output_places.h"
#include "engine/program_run.h"
#include "engine/progress_meter.h"
#include "engine/run_clock.h"
#include "engine/search_stop.h"
#include "engine/tsv_report.h"
#include "pairsift/arguments.h"
#include "pairsift/attribute_ids.h"
#include "pairsift/html_report.h"
#include "pairsift/input_options.h"
#include "pairsift/long_run.h"
#include "pairsift/memory_need.h"
#include "pairsift/named_input.h"
#include "pairsift/numbered_copy.h"
#include "pairsift/run.h"
#include "pairsift/transaction_reader.h"

namespace pairsift {

int run_command_line(int argc, char** argv, const DistributionMaker& distribution) {
  const mining::ClockStamp start = mining::clock_now();
  std::ios::sync_with_stdio(false);

  const mining::ProgramStart opening =
      mining::start_program(argc, argv, pairsift::kOptions, "pairsift", pairsift::write_help);
  if (opening.done()) return opening.exit_status;
  const mining::CommandOptions& options = opening.options;
  const mining::RunOptions& run = opening.run;
  const int threads = opening.threads;
  std::string input_error;
  const pairsift::InputOptions input = pairsift::input_options(options, input_error);
  const pairsift::SearchModes modes = pairsift::search_modes(options, input_error);
  // Outputs that are one file, or an output that is an input, are refused before anything is
  // written; one that involves the page refuses at once, so no page replaces the other file.
  mining::RunFiles files = mining::common_run_files(
      options.positional.size() > 1 ? options.positional[1] : "",
      options.positional.size() > 2 ? options.positional[2] : "", run);
  pairsift::add_input_files(input, files);
  std::string long_run_error;
  const pairsift::LongRunOptions long_run = pairsift::long_run_options(options, long_run_error);
  if (!long_run_error.empty()) {
    std::cerr << long_run_error << "\n";
    return 1;
  }
  mining::add_checkpoint_files(files, long_run.checkpoint_file, long_run.resume_file);
  const mining::Collision collision = mining::find_collision(files);
  if (collision.involves("--html")) {
    std::cerr << collision.line << "\n";
    return 1;
  }
  // A checkpoint belongs to one input: its checksum is taken, and a checkpoint to resume
  // from is checked whole, before anything is written.
  mining::CheckpointHeader checkpoint;
  std::optional<pairsift::SiftCheckpoint> resumed;
  if (long_run.uses_checkpoints() && options.positional.size() > 1 && input_error.empty() &&
      collision.line.empty()) {
    const std::string error =
        pairsift::prepare_checkpoints(options, input.left_file, long_run, checkpoint, resumed);
    if (!error.empty()) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  // From here on every end of the run writes the page of --html, when asked for.
  mining::HtmlRun html(run.html_file, "pairsift", argc, argv, start, threads);
  mining::AttributeNames names;
  std::optional<pairsift::SiftContext> search;
  bool searched = false;  // the results are final
  const auto end = [&](int status) {
    return html.finish(status, [&](mining::RunFacts facts) {
      return pairsift::sift_page(std::move(facts), searched ? &*search : nullptr, names);
    });
  };

  if (!input_error.empty()) {
    std::cerr << input_error << "\n";
    return end(1);
  }
  const pairsift::ParsedArguments parsed = pairsift::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data());
  if (parsed.show_usage) {
    pairsift::write_usage(std::cerr);
    return end(1);
  }
  for (const std::string& warning : parsed.warnings) std::cerr << warning << "\n";
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return end(1);
  }
  html.facts.input_file = parsed.settings.input_file;
  std::string place_error = mining::check_output_places(parsed.settings.output_file);
  if (place_error.empty() && !run.tsv_file.empty()) {
    place_error = mining::check_option_report_place("--tsv", run.tsv_file);
  }
  if (place_error.empty() && !input.numbered_file.empty()) {
    place_error = mining::check_option_report_place("--write-numbered", input.numbered_file);
    if (place_error.empty()) {
      place_error = mining::check_option_report_place(
          "--write-numbered", pairsift::numbered_names_file(input.numbered_file));
    }
  }
  if (place_error.empty()) place_error = collision.line;
  if (!place_error.empty()) {
    std::cerr << place_error << "\n";
    return end(1);
  }
  mining::NullStream quiet_console;
  std::ostream& console = run.quiet ? quiet_console : std::cout;
  // The subtrees of the starting attributes differ in size beyond any guess, so the line
  // tells no time left.
  mining::ProgressMeter meter(html.progress_stream(), "starting attributes", "sets evaluated",
                              mining::TimeLeft::kUnknown);
  pairsift::SiftSettings settings = parsed.settings;
  settings.grow_all = modes.grow_all;
  settings.rank_set = modes.rank_set;
  // A long run counts its console text (the offset a checkpoint keeps); a resumed one drops
  // the part of its console text the runs before wrote; a stopped one writes no "Time
  // taken": the text of the run that goes on from it follows.
  mining::SearchStop stop(long_run.stop);
  std::optional<pairsift::SkippingStream> skipping;
  if (resumed) skipping.emplace(console, resumed->console_bytes);
  std::ostream& search_console = skipping ? *skipping : console;
  std::optional<mining::CountingStream> counted;
  if (long_run.uses_checkpoints()) counted.emplace(search_console);
  std::ostream time_console(console.rdbuf());
  pairsift::SiftControl control;
  std::vector<int> excluded;
  bool stopped = false;
  const int status = mining::run_program(
      start,
      [&] {
        if (!run.names_file.empty()) names = mining::read_attribute_names(run.names_file);
        search.emplace(settings);
        search->console = counted ? &*counted : &search_console;
        if (run.progress) search->meter = &meter;
        std::vector<std::string> item_names;
        if (input.named()) {
          item_names = pairsift::read_named_items(*search, input);
          names = mining::AttributeNames(item_names);
        } else {
          pairsift::read_transactions(*search);
        }
        html.facts.rows = search->table.row_count;
        html.facts.attributes = search->table.attribute_count;
        html.facts.total_weight = static_cast<double>(search->table.row_count);
        pairsift::check_left_count(*search);
        pairsift::index_attributes(*search);
        const bool named = input.named() || !run.names_file.empty();
        excluded = pairsift::resolve_exclusions(long_run.exclude, search->table.attribute_count,
                                                named ? &names : nullptr,
                                                parsed.settings.input_file);
        pairsift::apply_search_limits(*search, excluded, long_run.max_x, long_run.max_y);
        bool checkpoint_written = false;
        if (long_run.any()) {
          control.stop = &stop;
          search->control = &control;
        }
        if (!long_run.checkpoint_file.empty()) {
          control.save = [&] {
            const std::string body =
                pairsift::encode_sift_state(*search, excluded, counted->bytes());
            counted->flush();
            checkpoint_written =
                mining::write_checkpoint(long_run.checkpoint_file, checkpoint, body);
            if (!checkpoint_written) {
              search->reporter().report_write_failure(long_run.checkpoint_file);
            }
          };
        }
        if (resumed) {
          control.restore = [&](pairsift::SiftContext& c) {
            pairsift::restore_sift_state(*resumed, excluded, c, control);
            // The offset tells how much of an earlier run's standard output belongs to the
            // joined text (all of it after a stop; less after a crash past the checkpoint).
            std::cerr << "resuming from " << long_run.resume_file << " after "
                      << resumed->units_committed << " starting pairs; the standard output "
                      << "of the runs before ends at byte " << resumed->console_bytes << "\n";
          };
        }
        const std::int64_t available = mining::memory_available();
        pairsift::check_memory_need(*search, available);
        const int workers = pairsift::threads_to_start(*search, threads, available);
        html.facts.threads = workers;
        search->result_list.record_budget =
            pairsift::result_record_budget(*search, available, workers);
        if (!input.numbered_file.empty()) {
          for (const std::string& failed : pairsift::write_numbered_copy(
                   input.numbered_file, search->table, search->ids.numbers, item_names)) {
            search->reporter().report_write_failure(failed);
          }
        }
        pairsift::apply_categorical_count(*search, parsed.categorical_count);
        if (distribution) {
          control.distribute = distribution(*search, workers);
          search->control = &control;
        }
        // A distributed search commits through the parallel search at every thread count.
        stopped = pairsift::run_search(*search, distribution ? std::max(workers, 2) : workers);
        for (std::ostream* out : {static_cast<std::ostream*>(counted ? &*counted : nullptr),
                                  static_cast<std::ostream*>(skipping ? &*skipping : nullptr)}) {
          if (out == nullptr) continue;
          out->flush();
          if (out->fail()) std::cout.setstate(std::ios::failbit);
        }
        meter.finish();
        std::string stop_line;
        if (stopped) {
          stop_line = pairsift::stop_line(stop, search->units_committed, search->unit_total,
                                          long_run, checkpoint_written);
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
        // A status line beside the progress line, so not among the error lines a page keeps.
        if (run.progress || settings.rank_set) {
          html.progress_stream() << pairsift::search_counts_line(*search) << "\n" << std::flush;
        }
        if (!run.tsv_file.empty() &&
            !mining::write_tsv_file(run.tsv_file, search->result_list,
                                    static_cast<double>(search->table.row_count), names,
                                    false)) {
          search->reporter().report_write_failure(run.tsv_file);
        }
        const bool failed = search->run_failed;
        if (!html.wanted()) search.reset();  // the page is the only reader left
        if (stopped) std::cerr << stop_line << "\n";
        return failed;
      },
      long_run.any() ? time_console : console);
  // A run stopped before its last starting pair ends with status 3, unless it failed.
  return end(stopped && status == 0 ? 3 : status);
}

}  // namespace pairsift
