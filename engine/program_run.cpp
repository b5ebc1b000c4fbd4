// The common end of both programs' runs.
#include "engine/program_run.h"

#include <iostream>
#include <new>
#include <stdexcept>

#include "engine/input_error.h"
#include "engine/report_file.h"

namespace mining {

namespace {

// Flushes standard output; a write that failed on the way (a full device, a closed pipe)
// is reported as one line, and the status becomes 1.
int finish_standard_output(int status) {
  std::cout.flush();
  if (std::cout.fail()) {
    std::cerr << "cannot write standard output\n";
    return 1;
  }
  return status;
}

}  // namespace

int run_program(const ClockStamp& start, const std::function<bool()>& run) {
  return run_program(start, run, std::cout);
}

int run_program(const ClockStamp& start, const std::function<bool()>& run,
                std::ostream& console) {
  install_report_cleanup();
  try {
    const bool failed = run();
    console << "Time taken" << elapsed_seconds(start, clock_now());
    console.flush();
    return finish_standard_output(failed ? 1 : 0);
  } catch (const InputError& error) {
    std::cout.flush();
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "out of memory\n";
    return 1;
  } catch (const std::length_error&) {
    // A container asked for more elements than it can hold: memory, by another name.
    std::cout.flush();
    std::cerr << "out of memory\n";
    return 1;
  }
}

}  // namespace mining
