#include "pairmerge/result_clustering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pairmerge/merge_context.h"

using pairmerge::MemberList;
using pairmerge::ResultCluster;

namespace {

// The lower bounds of one result's X and Y intervals.
struct Bounds {
  std::vector<double> x_low;
  std::vector<double> y_low;
};

// A pairmerge context whose result list holds one result per entry of bounds, in order.
pairmerge::MergeContext search_with(const std::vector<Bounds>& bounds, double threshold) {
  std::size_t left = 1;
  std::size_t right = 1;
  for (const Bounds& b : bounds) {
    left = std::max(left, b.x_low.size());
    right = std::max(right, b.y_low.size());
  }
  pairmerge::MergeContext s("in.txt", "out", {}, static_cast<int>(bounds.size()) + 1, "0");
  s.problem.merging_threshold = threshold;
  s.sink.result_list.allocate(static_cast<int>(bounds.size()) + 1, static_cast<int>(left),
                              static_cast<int>(right));
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    mining::ResultRecord& r = s.sink.result_list.results[i];
    r.x_size = static_cast<int>(bounds[i].x_low.size());
    r.y_size = static_cast<int>(bounds[i].y_low.size());
    std::copy(bounds[i].x_low.begin(), bounds[i].x_low.end(), r.x_low.begin());
    std::copy(bounds[i].y_low.begin(), bounds[i].y_low.end(), r.y_low.begin());
    r.mi = 1.0 - 0.1 * static_cast<double>(i);
  }
  s.sink.result_list.result_count = static_cast<int>(bounds.size());
  return s;
}

// The clusters of the context's results under its merging threshold.
std::vector<ResultCluster> clusters_of(const pairmerge::MergeContext& s) {
  return pairmerge::cluster_results(s.sink.result_list, s.problem.merging_threshold);
}

std::vector<bool> merged_flags(const std::vector<ResultCluster>& clusters) {
  std::vector<bool> flags;
  for (const ResultCluster& c : clusters) flags.push_back(c.merged_away);
  return flags;
}

}  // namespace

TEST(ResultClustering, MemberNumbersTruncateTowardZero) {
  constexpr auto kMax = std::numeric_limits<pairmerge::MemberNumber>::max();
  constexpr auto kMin = std::numeric_limits<pairmerge::MemberNumber>::min();
  const struct {
    double bound;
    pairmerge::MemberNumber member;
  } cases[] = {
      {3.0, 3}, {3.99, 3}, {-2.7, -2}, {-0.5, 0}, {0.5, 0}, {4294967296.5, 4294967296},
      // Bounds no member number can hold stay defined.
      {1e300, kMax}, {-1e300, kMin}, {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pairmerge::member_number(c.bound), c.member) << c.bound;
  }
}

TEST(ResultClustering, BuildsOneClusterPerResultInAttributeOrder) {
  // No second result to merge with: the lists keep attribute order and repeats.
  const pairmerge::MergeContext s = search_with({{{9.5, 3.2, 9.9}, {7.1, -1.5}}}, 0.0);
  const std::vector<ResultCluster> clusters = clusters_of(s);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0].x_members, (MemberList{9, 3, 9}));
  EXPECT_EQ(clusters[0].y_members, (MemberList{7, -1}));
  EXPECT_FALSE(clusters[0].merged_away);
  EXPECT_DOUBLE_EQ(s.sink.result_list.results[0].x_low[0], 9.5);

  EXPECT_TRUE(clusters_of(search_with({}, 0.0)).empty());
}

TEST(ResultClustering, CommonMemberCountWalksTheStoredOrder) {
  const struct {
    MemberList p, q;
    int count;
  } cases[] = {
      {{3, 8}, {8, 9, 12}, 1},
      {{1, 2, 3, 4}, {2, 4, 6}, 2},
      {{9, 3}, {3, 9}, 1},  // attribute order: the walk passes 9 before it meets it
      {{3, 9}, {9, 3}, 1},
      {{5, 5}, {5, 5}, 2},
      {{}, {1}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pairmerge::common_member_count(c.p, c.q), c.count);
  }
}

TEST(ResultClustering, UnionIsAscendingWithoutRepeats) {
  MemberList p{9, 3, 9};
  MemberList scratch;
  pairmerge::unite_members(p, {4, 3, -1}, scratch);
  EXPECT_EQ(p, (MemberList{-1, 3, 4, 9}));
}

TEST(ResultClustering, ThresholdDecidesTheMerge) {
  // Cluster 0 has X members {3, 8}, cluster 1 {8, 9, 12}: one common member, smaller size 2.
  // Identical lists {4, 6} on the Y side of clusters 2 and 3.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double threshold;
    bool first_pair_merges;
    bool identical_pair_merges;
  } cases[] = {
      {-1.0, true, true}, {0.0, true, true},   {0.5, true, true},   {0.51, false, true},
      {1.0, false, true}, {1.01, false, false}, {nan, false, false},
  };
  for (const auto& c : cases) {
    const pairmerge::MergeContext s = search_with(
        {{{3, 8}, {100}}, {{8, 9, 12}, {200}}, {{50}, {4, 6}}, {{60}, {4, 6}}}, c.threshold);
    const std::vector<ResultCluster> clusters = clusters_of(s);
    SCOPED_TRACE(c.threshold);
    if (c.threshold <= 0.0) {
      // Pass 1 of the first sweep gathers everything into cluster 0.
      EXPECT_EQ(merged_flags(clusters), (std::vector<bool>{false, true, true, true}));
      EXPECT_EQ(clusters[0].x_members, (MemberList{3, 8, 9, 12, 50, 60}));
      EXPECT_EQ(clusters[0].y_members, (MemberList{4, 6, 100, 200}));
      continue;
    }
    EXPECT_EQ(clusters[1].merged_away, c.first_pair_merges);
    EXPECT_EQ(clusters[3].merged_away, c.identical_pair_merges);
    if (c.first_pair_merges) {
      EXPECT_EQ(clusters[0].x_members, (MemberList{3, 8, 9, 12}));
      EXPECT_EQ(clusters[0].y_members, (MemberList{100, 200}));
    }
  }
}

TEST(ResultClustering, YPassMergesWhatTheXPassLeaves) {
  const pairmerge::MergeContext s = search_with({{{1, 2}, {5, 6}}, {{7}, {5, 6, 7}}}, 1.0);
  const std::vector<ResultCluster> clusters = clusters_of(s);
  EXPECT_EQ(merged_flags(clusters), (std::vector<bool>{false, true}));
  EXPECT_EQ(clusters[0].y_members, (MemberList{5, 6, 7}));
  EXPECT_EQ(clusters[0].x_members, (MemberList{1, 2, 7}));
}

TEST(ResultClustering, LaterClustersMeetTheGrownLists) {
  // Threshold 1: {1} absorbs {1, 2}, and the grown {1, 2} then absorbs {2}, which would
  // otherwise have joined cluster 1.
  const pairmerge::MergeContext s = search_with({{{1}, {10}}, {{1, 2}, {20}}, {{2}, {30}}}, 1.0);
  const std::vector<ResultCluster> clusters = clusters_of(s);
  EXPECT_EQ(merged_flags(clusters), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(clusters[0].y_members, (MemberList{10, 20, 30}));
}

TEST(ResultClustering, AMergeInTheYPassEnablesTheNextSweep) {
  // Sweep 1: no X overlap is enough; the Y pass merges cluster 1 into cluster 0, whose X
  // members become {1, 2, 3, 4}. Sweep 2: cluster 2's X members {1, 3} now lie inside.
  const pairmerge::MergeContext s =
      search_with({{{1, 2}, {20}}, {{3, 4}, {20}}, {{1, 3}, {30}}}, 1.0);
  const std::vector<ResultCluster> clusters = clusters_of(s);
  EXPECT_EQ(merged_flags(clusters), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(clusters[0].x_members, (MemberList{1, 2, 3, 4}));
  EXPECT_EQ(clusters[0].y_members, (MemberList{20, 30}));
}

TEST(ResultClustering, UnsortedListsAreCountedByTheWalk) {
  // {9, 3} and {3, 9} share both numbers, but the walk counts 1: under threshold 1 the
  // smaller size 2 asks for 2, so they stay apart; under 0.5 they merge.
  const std::vector<Bounds> bounds{{{9, 3}, {1}}, {{3, 9}, {2}}};
  EXPECT_EQ(merged_flags(clusters_of(search_with(bounds, 1.0))), (std::vector<bool>{false, false}));
  EXPECT_EQ(merged_flags(clusters_of(search_with(bounds, 0.5))), (std::vector<bool>{false, true}));
}

TEST(ResultClustering, ListsGrowBeyondTenThousandMembers) {
  Bounds a;
  Bounds b;
  for (int k = 0; k < 7000; ++k) {
    a.y_low.push_back(k);
    b.y_low.push_back(k + 5000);
  }
  a.x_low = {1};
  b.x_low = {1};
  const std::vector<ResultCluster> clusters = clusters_of(search_with({a, b}, 1.0));
  EXPECT_TRUE(clusters[1].merged_away);
  ASSERT_EQ(clusters[0].y_members.size(), 12000u);
  EXPECT_EQ(clusters[0].y_members.front(), 0);
  EXPECT_EQ(clusters[0].y_members.back(), 11999);
}
