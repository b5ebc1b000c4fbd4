// The common end of both programs' runs.
#include "engine/program_run.h"

#include <iostream>
#include <new>

#include "engine/input_error.h"

namespace mining {

int run_program(const ClockStamp& start, const std::function<bool()>& run) {
  return run_program(start, run, std::cout);
}

int run_program(const ClockStamp& start, const std::function<bool()>& run,
                std::ostream& console) {
  try {
    const bool failed = run();
    console << "Time taken" << elapsed_seconds(start, clock_now());
    console.flush();
    return failed ? 1 : 0;
  } catch (const InputError& error) {
    std::cout.flush();
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "out of memory\n";
    return 1;
  }
}

}  // namespace mining
