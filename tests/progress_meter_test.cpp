/*
 * Checks the progress line by its exact text and by what reaches the output stream. Tests of the
 * wording call line() with a chosen elapsed time, so the figures do not depend on a clock and can
 * be worked out by hand. Tests of the drawing let the meter write to a string stream and read it
 * after the meter is gone, when nothing can draw into it any more.
 */
#include "engine/progress_meter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/thread_start.h"

TEST(ProgressMeter, LineShowsDoneOfTotalRateAndTimeLeft) {
  std::ostringstream out;
  mining::ProgressMeter meter(out, "pairs");
  meter.set_total(1000);
  meter.add(250);
  // 250 pairs in 10 s make 25 pairs/s, and the 750 left need 30 s at that rate.
  EXPECT_EQ(meter.line(10.0), "pairs 250 of 1000 (25.0%), 25 pairs/s, about 30s left");
  meter.add(750);
  EXPECT_EQ(meter.line(40.0), "pairs 1000 of 1000 (100.0%), 25 pairs/s, done in 40s");

  mining::ProgressMeter sift(out, "starting attributes", "sets evaluated");
  sift.set_total(4);
  sift.add(1);
  sift.add_extra(6000);
  // The rate comes from the extra count, 6000 / 60 s = 100, but the time left from the units: one
  // took 60 s, so the three left need 180 s.
  EXPECT_EQ(sift.line(60.0),
            "starting attributes 1 of 4 (25.0%), sets evaluated 6000, 100 sets evaluated/s, "
            "about 3m 00s left");
}

// Units whose cost is not known ahead (pairsift's starting attributes, whose subtrees may
// hold any number of sets) give no time left; the rate and the time taken still show.
TEST(ProgressMeter, NoTimeLeftWhenTheWorkAheadIsUnknown) {
  std::ostringstream out;
  mining::ProgressMeter sift(out, "starting attributes", "sets evaluated",
                             mining::TimeLeft::kUnknown);
  sift.set_total(4);
  sift.add(1);
  sift.add_extra(6000);
  EXPECT_EQ(sift.line(60.0),
            "starting attributes 1 of 4 (25.0%), sets evaluated 6000, 100 sets evaluated/s");
  sift.add(3);
  EXPECT_EQ(sift.line(80.0),
            "starting attributes 4 of 4 (100.0%), sets evaluated 6000, 75 sets evaluated/s, "
            "done in 1m 20s");
}

TEST(ProgressMeter, TotalsBeyondSixtyFourBits) {
  std::ostringstream out;
  mining::ProgressMeter meter(out, "pairs");
  meter.set_total(1e30);
  // rfind with position 0 can match only at the start, so this compares a prefix and leaves the
  // rest of the line open.
  EXPECT_EQ(meter.line(0.0).rfind("pairs 0 of 1000000000000000019884624838656 (0.0%)", 0), 0u)
      << meter.line(0.0);
}

TEST(ProgressMeter, FinishDrawsTheLastLineOnceAndEndsIt) {
  std::ostringstream out;
  {
    mining::ProgressMeter meter(out, "pairs");
    meter.set_total(8);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&meter] {
        for (int i = 0; i < 2; ++i) meter.add(1);
      });
    }
    for (std::thread& w : workers) w.join();
    // After the joins all 4 x 2 additions are counted, so the last line must show 8 of 8.
    meter.finish();
    meter.finish();
  }
  const std::string text = out.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '\r');
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_NE(text.find("pairs 8 of 8 (100.0%)"), std::string::npos) << text;
}

TEST(ProgressMeter, NothingIsDrawnBeforeATotal) {
  std::ostringstream out;
  {
    mining::ProgressMeter meter(out, "pairs");
    meter.add(3);
  }
  EXPECT_EQ(out.str(), "");
}

// A system that refuses the drawing thread leaves the line undrawn, and the run goes on.
TEST(ProgressMeter, NothingIsDrawnWhenTheDrawingThreadIsRefused) {
  std::ostringstream out;
  {
    // Declared before the meter so that the limit outlives it.
    mining::ThreadStartLimit none(0);
    mining::ProgressMeter meter(out, "pairs");
    meter.set_total(8);
    meter.add(8);
    meter.finish();
  }
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressMeter, DurationsInSecondsMinutesOrHours) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.4, "0s"}, {59.4, "59s"}, {61, "1m 01s"}, {3599, "59m 59s"},
               {3600 * 5 + 60 * 7 + 30, "5h 07m"}, {-1, "?"}, {1.0 / 0.0, "?"}};
  for (const auto& c : cases) EXPECT_EQ(mining::format_duration(c.seconds), c.text) << c.seconds;
}
