// Entry point of pairsift: reads the command line, runs the search, prints the time taken.
#include <iostream>
#include <new>

#include "engine/input_error.h"
#include "engine/mi_search.h"
#include "engine/run_clock.h"
#include "pairsift/arguments.h"
#include "pairsift/memory_need.h"
#include "pairsift/run.h"
#include "pairsift/transaction_reader.h"

int main(int argc, char** argv) {
  const mining::ClockStamp start = mining::clock_now();
  std::ios::sync_with_stdio(false);

  const pairsift::ParsedArguments parsed = pairsift::parse_arguments(argc, argv);
  if (parsed.show_usage) {
    pairsift::write_usage(std::cerr);
    return 1;
  }
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return 1;
  }
  try {
    mining::MiSearch search(parsed.settings);
    pairsift::read_transactions(search);
    pairsift::check_left_count(search);
    pairsift::check_memory_need(search, pairsift::physical_memory());
    pairsift::apply_categorical_count(search, parsed.categorical_count);
    pairsift::run_search(search);
    const bool failed = search.run_failed;
    search.release();
    std::cout << "Time taken" << mining::elapsed_seconds(start, mining::clock_now());
    std::cout.flush();
    return failed ? 1 : 0;
  } catch (const mining::InputError& error) {
    std::cout.flush();
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "out of memory\n";
    return 1;
  }
}
