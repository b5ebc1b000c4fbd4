// Entry point of pairsift: reads the command line, runs the search, prints the time taken.
#include <iostream>

#include "engine/command_options.h"
#include "engine/mi_search.h"
#include "engine/program_run.h"
#include "engine/run_clock.h"
#include "pairsift/arguments.h"
#include "pairsift/memory_need.h"
#include "pairsift/run.h"
#include "pairsift/transaction_reader.h"

int main(int argc, char** argv) {
  const mining::ClockStamp start = mining::clock_now();
  std::ios::sync_with_stdio(false);

  const mining::CommandOptions options =
      mining::parse_command_options(argc, argv, pairsift::kOptions);
  std::string option_error = options.error;
  const int threads = option_error.empty() ? mining::thread_count(options, option_error) : 0;
  if (!option_error.empty()) {
    std::cerr << option_error << "\n";
    return 1;
  }
  const pairsift::ParsedArguments parsed = pairsift::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data());
  if (parsed.show_usage) {
    pairsift::write_usage(std::cerr);
    return 1;
  }
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return 1;
  }
  return mining::run_program(start, [&] {
    mining::MiSearch search(parsed.settings);
    pairsift::read_transactions(search);
    pairsift::check_left_count(search);
    pairsift::check_memory_need(search, pairsift::physical_memory());
    pairsift::apply_categorical_count(search, parsed.categorical_count);
    pairsift::run_search(search, threads);
    const bool failed = search.run_failed;
    search.release();
    return failed;
  });
}
