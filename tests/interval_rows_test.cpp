#include "pairmerge/interval_rows.h"

#include <gtest/gtest.h>

#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "test_support.h"

namespace {

// Attribute 0 takes the values 0..5 (value v in rows v and v + 6), attribute 1 is the right
// attribute, attribute 2 stays outside the pair.
pairmerge::MergeContext six_values() {
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < 12; ++r) rows.push_back({static_cast<double>(r % 6), 1.0 * (r % 2), 5.0});
  pairmerge::MergeContext s = testing_support::dense_search(rows, std::vector<int>(12, 1), {1});
  pairmerge::set_up_search(s);
  testing_support::set_pair(s, {0}, {1});
  return s;
}

}  // namespace

TEST(IntervalRows, MembersOfAnIntervalShareOneAscendingList) {
  pairmerge::MergeContext s = six_values();
  // Values 2, 3 and 4 form one interval.
  auto& next = s.worker.intervals.next_in_interval[0];
  auto& absorbed = s.worker.intervals.absorbed[0];
  next[2] = 3;
  next[3] = 4;
  next[4] = -1;
  absorbed[3] = 1;
  absorbed[4] = 1;
  pairmerge::build_interval_rows(s.problem, s.worker);

  const auto& entries = s.worker.intervals.interval_rows[0];
  ASSERT_TRUE(entries[2].rows);
  EXPECT_EQ(entries[2].rows, entries[3].rows);
  EXPECT_EQ(entries[2].rows, entries[4].rows);
  EXPECT_EQ(*entries[2].rows, (std::vector<int>{2, 3, 4, 8, 9, 10}));
  EXPECT_EQ(entries[4].row_count, 6);
  // Values on their own get their own copy of their value group's rows.
  for (int v : {0, 1, 5}) {
    ASSERT_TRUE(entries[v].rows) << v;
    EXPECT_EQ(*entries[v].rows, s.problem.domains.value_groups[0][v].rows) << v;
    EXPECT_NE(entries[v].rows, entries[2].rows) << v;
  }
  EXPECT_NE(entries[0].rows, entries[1].rows);
  EXPECT_EQ(*s.worker.intervals.interval_rows[1][1].rows, (std::vector<int>{1, 3, 5, 7, 9, 11}));
  EXPECT_FALSE(s.worker.intervals.interval_rows[2][0].rows);  // outside the pair

  pairmerge::release_interval_rows(s.worker);
  EXPECT_EQ(s.worker.intervals.lists_in_use, 0u);
  for (const auto& attribute : s.worker.intervals.interval_rows) {
    for (const auto& entry : attribute) EXPECT_FALSE(entry.rows);
  }
  pairmerge::release_interval_rows(s.worker);  // nothing left to release
}
