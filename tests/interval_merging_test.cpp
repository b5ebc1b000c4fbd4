#include "pairmerge/interval_merging.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "random_tables.h"
#include "test_support.h"

using pairmerge::merge_next_gap;

namespace {

// A context set up on the given columns (one row per entry), with the pair X = x, Y = y.
pairmerge::MergeContext pair_on(const std::vector<std::vector<double>>& columns,
                                const std::vector<int>& right, const std::vector<int>& x,
                                const std::vector<int>& y,
                                const std::vector<int>& categorical = {}) {
  std::vector<std::vector<double>> rows(columns[0].size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (const auto& column : columns) rows[r].push_back(column[r]);
  }
  pairmerge::MergeContext s =
      testing_support::dense_search(rows, std::vector<int>(rows.size(), 1), right, categorical);
  pairmerge::set_up_search(s);
  testing_support::set_pair(s, x, y);
  pairmerge::reset_intervals(s.problem, s.worker);
  return s;
}

}  // namespace

TEST(MergeNextGap, SmallestNextGapAcrossTheSetEarlierOnTies) {
  // Normalised gaps: attribute 0 has 0.5, 0.5; attribute 1 has 0.25 x4; attribute 2 has 0.5, 0.5.
  pairmerge::MergeContext s = pair_on(
      {{0, 1, 2, 2, 2}, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 2}, {0, 0, 0, 0, 1}}, {3}, {0, 1, 2}, {3});
  const std::vector<int>& xs = s.worker.pair.x;
  // The four gaps of attribute 1 (0.25) go first, in gap order 1, 2, 0, 3.
  std::vector<pairmerge::GapMerge> merges;
  for (int i = 0; i < 4; ++i) merges.push_back(pairmerge::merge_gap(s.problem, s.worker, xs));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(merges[i].attribute, 1) << i;
  EXPECT_EQ(merges[0].index, 1);
  EXPECT_EQ(merges[1].index, 2);
  EXPECT_EQ(merges[2].index, 0);
  EXPECT_EQ(merges[3].index, 3);
  // Then the equal gaps of attributes 0 and 2: attribute 0, earlier in the set, first.
  EXPECT_EQ(pairmerge::merge_gap(s.problem, s.worker, xs).attribute, 0);
  EXPECT_EQ(pairmerge::merge_gap(s.problem, s.worker, xs).attribute, 0);
  EXPECT_EQ(pairmerge::merge_gap(s.problem, s.worker, xs).attribute, 2);
  EXPECT_EQ(pairmerge::merge_gap(s.problem, s.worker, xs).attribute, 2);
  EXPECT_TRUE(merge_next_gap(s.problem, s.worker, xs));
}

TEST(MergeNextGap, LinksAndFlagsOfJoinedValues) {
  // Gaps of attribute 0 (values 0, 1, 3, 6, 10): 1, 2, 3, 4 in that order.
  pairmerge::MergeContext s = pair_on({{0, 1, 3, 6, 10}, {0, 0, 0, 0, 1}}, {1}, {0}, {1});
  const std::vector<int>& xs = s.worker.pair.x;
  const auto& next = s.worker.intervals.next_in_interval[0];
  const auto& absorbed = s.worker.intervals.absorbed[0];
  ASSERT_FALSE(merge_next_gap(s.problem, s.worker, xs));  // 0-1
  EXPECT_EQ(next, (std::vector<int>{1, -1, 0, 0, 0}));
  ASSERT_FALSE(merge_next_gap(s.problem, s.worker, xs));  // 1-2: the end of [0, 1] continues into 2
  EXPECT_EQ(next, (std::vector<int>{1, 2, -1, 0, 0}));
  EXPECT_EQ(absorbed, (std::vector<unsigned char>{0, 1, 1, 0, 0}));
  EXPECT_EQ(s.worker.intervals.merge_count[0], 2);

  // A head that already leads an interval keeps its link when joined from below.
  pairmerge::MergeContext t = pair_on({{0, 3, 4, 10}, {0, 0, 0, 1}}, {1}, {0}, {1});
  const std::vector<int>& ts = t.worker.pair.x;
  ASSERT_FALSE(merge_next_gap(t.problem, t.worker, ts));  // gap 1 (values 3-4) is the smallest
  ASSERT_FALSE(merge_next_gap(t.problem, t.worker, ts));  // gap 0 (values 0-3)
  EXPECT_EQ(t.worker.intervals.next_in_interval[0], (std::vector<int>{1, 2, -1, 0}));
  EXPECT_EQ(t.worker.intervals.absorbed[0], (std::vector<unsigned char>{0, 1, 1, 0}));
}

TEST(MergeNextGap, CategoricalAndSingleValuedAttributesAreNeverMerged) {
  pairmerge::MergeContext s = pair_on({{0, 1, 2}, {5, 5, 5}, {0, 1, 1}}, {2}, {0, 1}, {2}, {0});
  EXPECT_EQ(s.worker.intervals.merge_count[0], 3);  // categorical: its distinct count
  EXPECT_TRUE(merge_next_gap(s.problem, s.worker, s.worker.pair.x));
  EXPECT_EQ(s.worker.intervals.merge_count[0], 3);
  EXPECT_EQ(s.worker.intervals.merge_count[1], 0);
  EXPECT_EQ(s.worker.intervals.next_in_interval[0], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(s.worker.intervals.absorbed[0], (std::vector<unsigned char>{0, 0, 0}));
}

TEST(IntervalScore, RunningSumIsNotResetBetweenAttributes) {
  // Attribute 0: shares 1/4, 1/4, 1/2; attribute 1: shares 1/2, 1/2.
  pairmerge::MergeContext s = pair_on({{0, 1, 2, 2}, {0, 0, 1, 1}, {0, 0, 0, 1}}, {2}, {0, 1}, {2});
  std::vector<int> first{1, 0};
  std::vector<int> second{1, 1};
  // S: -0.5, -1, -1.5 → 4 * (0.5 + 1 + 1.5) = 12.
  EXPECT_EQ(pairmerge::interval_score(s.problem, s.worker, first), 12.0);
  // S: -0.5, -1 → 4 * 1.5 = 6.
  EXPECT_EQ(pairmerge::interval_score(s.problem, s.worker, second), 6.0);
  // S goes on from -1.5 through -2 and -2.5: 12 + 4 * (2 + 2.5) = 30, not 12 + 6.
  EXPECT_EQ(pairmerge::interval_score(s.problem, s.worker, s.worker.pair.x), 30.0);
  // All rows in one interval per attribute: score 0.
  EXPECT_FALSE(merge_next_gap(s.problem, s.worker, second));
  EXPECT_EQ(pairmerge::interval_score(s.problem, s.worker, second), 0.0);
}

TEST(IntervalScore, CachedTermsGiveTheFullComputationBitForBit) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    const auto t = testing_support::random_table(rng, 80, 4, 25, 2, false);
    pairmerge::MergeContext s = testing_support::dense_search(t.rows, t.weights, {3, 1});
    pairmerge::set_up_search(s);
    // Attribute 1 is shared with X: merges on either side change both.
    testing_support::set_pair(s, {0, 1}, {3, 1});
    pairmerge::reset_intervals(s.problem, s.worker);
    pairmerge::IntervalScoreCache cache;
    cache.start(s.problem, s.worker.pair);
    const std::vector<int>* sets[2] = {&s.worker.pair.x, &s.worker.pair.y};
    for (int step = 0; step < 200; ++step) {
      const std::vector<int>& set = *sets[std::uniform_int_distribution<int>(0, 1)(rng)];
      const pairmerge::GapMerge g = pairmerge::merge_gap(s.problem, s.worker, set);
      if (g.attribute >= 0) cache.merged(s.problem, s.worker.intervals, g.attribute, g.index);
      for (const std::vector<int>* each : sets) {
        ASSERT_EQ(
            std::bit_cast<std::uint64_t>(cache.score(s.problem, *each)),
            std::bit_cast<std::uint64_t>(pairmerge::interval_score(s.problem, s.worker, *each)))
            << "seed " << seed << " step " << step;
      }
    }
  }
}

TEST(Restore, RecordedRestoreStopsAtTheFirstCheckpointWithTheBestDifference) {
  pairmerge::MergeContext s = pair_on({{0, 1, 3, 6, 10}, {0, 1, 3, 7, 12}}, {1}, {0}, {1});
  pairmerge::BalanceRecord record;
  using pairmerge::Side;
  record.merges = {Side::kY, Side::kY, Side::kX, Side::kY};
  record.checkpoint_merges = {0, 2, 3, 4};
  record.checkpoint_difference = {5.0, 2.0, 2.0, 1.0};
  record.best = 2.0;
  pairmerge::restore_recorded(s.problem, s.worker, record);
  // Two Y merges, none on X.
  EXPECT_EQ(s.worker.intervals.merge_count[1], 2);
  EXPECT_EQ(s.worker.intervals.merge_count[0], 0);

  // Best 0: the state where the search ended is measured as it is.
  record.best = 0.0;
  EXPECT_FALSE(merge_next_gap(s.problem, s.worker, s.worker.pair.x));
  pairmerge::restore_recorded(s.problem, s.worker, record);
  EXPECT_EQ(s.worker.intervals.merge_count[0], 1);
  EXPECT_EQ(s.worker.intervals.merge_count[1], 2);
}

TEST(Balance, ASideThatCollapsesToZeroIsNeverTheBest) {
  // X: two values holding two rows each, score 4 * (0.5 + 1) = 6. Y: one value per row,
  // score 4 * (0.5 + 1 + 1.5 + 2) = 20; its equal gaps merge in the order 1, 0, 2.
  pairmerge::MergeContext s = pair_on({{0, 0, 1, 1}, {0, 1, 2, 3}}, {1}, {0}, {1});
  const pairmerge::BalanceRecord& record = s.worker.balance;
  const double best = pairmerge::balance_pair(s.problem, s.worker);
  // Y after merging 1-2 scores 12, after merging 0-1 too (shares 3/4, 1/4) about 4.49:
  // difference about 1.51 with both scores positive. Then X collapses (score 0), Y follows,
  // and neither of those states counts.
  const double p = 0.75;
  const double s1 = p * (std::log(p) / std::log(2.0));
  const double vy = 4 * std::fabs(s1) + 4 * std::fabs(s1 + 0.25 * (std::log(0.25) / std::log(2.0)));
  EXPECT_EQ(best, std::fabs(6.0 - vy));
  EXPECT_EQ(s.worker.intervals.merge_count[0], 1);  // the search ended with both sides collapsed
  EXPECT_EQ(s.worker.intervals.merge_count[1], 3);
  EXPECT_EQ(pairmerge::balance_pair_plain(s.problem, s.worker, nullptr), best);
  pairmerge::restore_recorded(s.problem, s.worker, record);
  EXPECT_EQ(s.worker.intervals.merge_count[0], 0);
  EXPECT_EQ(s.worker.intervals.merge_count[1], 2);
  EXPECT_EQ(s.worker.intervals.absorbed[1], (std::vector<unsigned char>{0, 1, 1, 0}));
}

TEST(Balance, WithoutABetterCheckpointThePairStaysUnmerged) {
  // X scores 6, Y (shares 1/4, 3/4) about 5.25: X collapses to 0, then Y; neither state
  // counts, so the starting difference stays the best and the restore stops at the start.
  pairmerge::MergeContext s = pair_on({{0, 0, 1, 1}, {0, 1, 1, 1}}, {1}, {0}, {1});
  const pairmerge::BalanceRecord& record = s.worker.balance;
  const double best = pairmerge::balance_pair(s.problem, s.worker);
  EXPECT_EQ(best, record.checkpoint_difference.front());
  EXPECT_EQ(s.worker.intervals.merge_count[0] + s.worker.intervals.merge_count[1], 2);
  pairmerge::restore_recorded(s.problem, s.worker, record);
  EXPECT_EQ(s.worker.intervals.merge_count[0] + s.worker.intervals.merge_count[1], 0);
  EXPECT_EQ(s.worker.intervals.absorbed[0], (std::vector<unsigned char>{0, 0}));
  EXPECT_EQ(s.worker.intervals.absorbed[1], (std::vector<unsigned char>{0, 0}));
}

// The side merger (gap sequences kept between pairs) merges what a scan of the set merges,
// step for step, on seeded tables full of equal gaps, with sides merged in a random
// interleaving, for pairs that repeat a side, share an attribute, or have a gap that is not
// a number (infinite values).
TEST(SideMerger, MergesWhatTheScanMergesStepForStep) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const int attributes = 6;
    testing_support::RandomTable t =
        testing_support::random_table(rng, 40, attributes, 1 + round % 9, 3, false);
    if (round % 10 == 9) {
      t.rows[0][1] = -INFINITY;
      t.rows[1][1] = INFINITY;
    }
    std::vector<std::vector<double>> columns(attributes, std::vector<double>(t.rows.size()));
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      for (int a = 0; a < attributes; ++a) columns[a][r] = t.rows[r][a];
    }
    std::vector<int> x = {0, 1, 2};
    std::vector<int> y = round % 7 == 3 ? std::vector<int>{2, 4} : std::vector<int>{4, 5};
    pairmerge::MergeContext fast = pair_on(columns, {4, 5}, x, y);
    pairmerge::MergeContext scan = pair_on(columns, {4, 5}, x, y);
    for (int pair = 0; pair < 3; ++pair) {  // the same sets again: the kept sequences serve
      pairmerge::reset_intervals(fast.problem, fast.worker);
      pairmerge::reset_intervals(scan.problem, scan.worker);
      pairmerge::SideMerger merger(fast.problem, fast.worker);
      bool x_done = false;
      bool y_done = false;
      while (!x_done || !y_done) {
        const bool on_x = y_done || (!x_done && rng() % 2 == 0);
        const pairmerge::GapMerge a = merger.merge(on_x ? pairmerge::Side::kX : pairmerge::Side::kY);
        const pairmerge::GapMerge b = pairmerge::merge_gap(
            scan.problem, scan.worker, on_x ? scan.worker.pair.x : scan.worker.pair.y);
        ASSERT_EQ(a.attribute, b.attribute);
        ASSERT_EQ(a.index, b.index);
        (on_x ? x_done : y_done) = a.attribute < 0;
      }
      EXPECT_EQ(fast.worker.intervals.next_in_interval, scan.worker.intervals.next_in_interval);
    }
  }
}
