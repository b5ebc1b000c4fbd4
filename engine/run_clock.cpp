// Wall-clock stamps for the elapsed time of a run.
#include "engine/run_clock.h"

#include <chrono>

namespace mining {

// Stamps the system clock as whole seconds plus leftover milliseconds and subtracts such stamps.
ClockStamp clock_now() {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
  const std::int64_t total = since_epoch.count();
  return ClockStamp{total / 1000, static_cast<int>(total % 1000)};
}

double elapsed_seconds(const ClockStamp& start, const ClockStamp& end) {
  // May be negative: 10 s 900 ms to 12 s 100 ms gives 2 - 0.8 = 1.2.
  const int millisecond_difference = end.milliseconds - start.milliseconds;
  return static_cast<double>(end.seconds - start.seconds) + millisecond_difference / 1000.0;
}

}  // namespace mining
