/*
 * Elapsed time must borrow across the second boundary: 13 s 250 ms minus 10 s 900 ms is 2.35 s.
 */
#include "engine/run_clock.h"

#include <gtest/gtest.h>

#include "engine/c_conversions.h"

TEST(RunClock, ElapsedSecondsAcrossASecondBoundary) {
  const mining::ClockStamp start{10, 900};
  const mining::ClockStamp end{13, 250};
  EXPECT_EQ(mining::format_double(mining::elapsed_seconds(start, end)), "2.35");
  EXPECT_EQ(mining::elapsed_seconds(start, start), 0.0);
}
