// The common end of both programs' runs: the time taken, the exit status, and bad input or
// exhausted memory reported as one line on standard error.
#pragma once

#include <functional>
#include <iosfwd>

#include "engine/run_clock.h"

namespace mining {

// Calls run, which reads the input, runs and releases the search and returns true when the
// run failed (a report could not be written, say). Then writes "Time taken" and the seconds
// since start to console (standard output unless a quiet run passes a null stream) and
// returns the exit status: 1 after a failed run or when standard output could not be
// written (named on standard error as one line), else 0.
// An InputError or exhausted memory (bad_alloc, or a container's length_error) inside run
// ends it: its message goes to standard error as one line and the status is 1, without
// "Time taken". Installs the SIGINT and SIGTERM handlers that remove temporary report files
// first.
int run_program(const ClockStamp& start, const std::function<bool()>& run);
int run_program(const ClockStamp& start, const std::function<bool()>& run,
                std::ostream& console);

}  // namespace mining
