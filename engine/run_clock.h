// Wall-clock stamps for the elapsed time of a run.
#pragma once

#include <cstdint>

namespace mining {

// Seconds since the epoch and the milliseconds within that second.
struct ClockStamp {
  std::int64_t seconds = 0;
  int milliseconds = 0;
};

ClockStamp clock_now();

// (end seconds - start seconds) + (end milliseconds - start milliseconds) / 1000.0.
double elapsed_seconds(const ClockStamp& start, const ClockStamp& end);

}  // namespace mining
