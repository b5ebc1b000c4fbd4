/*
 * Checks how a merge search is prepared: attributes are split into left and right, the context is
 * built from the caller's arguments, and set-up sizes the worker's state and the result list from
 * the table.
 */
#include "pairmerge/merge_context.h"

#include <gtest/gtest.h>

#include "pairmerge/run.h"
#include "test_support.h"

using testing_support::dense_search;

namespace {

std::vector<int> left_of(int attribute_count, const std::vector<int>& right) {
  mining::AttributePartition p;
  p.right_attributes = right;
  p.right_count = static_cast<int>(right.size());
  pairmerge::partition_attributes(attribute_count, p);
  EXPECT_EQ(p.left_count, static_cast<int>(p.left_attributes.size()));
  return p.left_attributes;
}

}  // namespace

// The expected lists follow one cursor over the right list: an attribute below the cursor's entry
// goes left, any other is left out and moves the cursor on. With {3, 1}, attributes 0 to 2 go
// left, 3 uses up the first entry and 4 the second.
TEST(Partition, CursorRuleOverTheRightAttributes) {
  EXPECT_EQ(left_of(5, {1, 3}), (std::vector<int>{0, 2, 4}));
  // Not ascending: attribute 1 is left and right, attribute 4 neither.
  EXPECT_EQ(left_of(5, {3, 1}), (std::vector<int>{0, 1, 2}));
  // A repeated number consumes the next attribute.
  EXPECT_EQ(left_of(5, {2, 2}), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(left_of(3, {}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(left_of(2, {0, 1}), (std::vector<int>{}));
}

TEST(Construction, CopiesListsAndConvertsTheThreshold) {
  std::vector<int> right{7};
  pairmerge::MergeContext s("data.txt", "out", right, 10, "0.75abc");
  // Changing the caller's vector afterwards shows that the context holds its own copy.
  right[0] = 99;
  EXPECT_EQ(s.problem.attributes.right_attributes, (std::vector<int>{7}));
  EXPECT_EQ(s.problem.attributes.categorical_count, 0);
  EXPECT_TRUE(s.problem.attributes.categorical_attributes.empty());
  // Only the leading number of the text counts; the letters behind it are ignored.
  EXPECT_DOUBLE_EQ(s.problem.merging_threshold, 0.75);
  EXPECT_EQ(s.sink.result_list.number_of_result, 10);
}

TEST(EvaluatedPair, CountedListsOfTheLeadingEntries) {
  pairmerge::EvaluatedPair pair;
  pair.assign({0, 1, 2}, 3, {3, 4}, 1);
  EXPECT_EQ(pair.x, (std::vector<int>{3, 0, 1, 2}));
  EXPECT_EQ(pair.y, (std::vector<int>{1, 3}));
  // Assigning again replaces the earlier lists entirely, with the new count in entry 0.
  pair.assign({1, 2, 0}, 2, {3, 4}, 2);
  EXPECT_EQ(pair.x, (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(pair.y, (std::vector<int>{2, 3, 4}));
}

TEST(SetUp, SizesTheWorkerAndTheResultList) {
  pairmerge::MergeContext s =
      dense_search({{1, 2, 5}, {3, 4, 5}, {3, 6, 5}}, {1, 1, 1}, {1}, {}, 4);
  pairmerge::set_up_search(s);
  EXPECT_EQ(s.problem.attributes.left_attributes, (std::vector<int>{0, 2}));
  EXPECT_EQ(s.sink.result_list.results.size(), 4u);
  EXPECT_EQ(s.sink.result_list.result_count, 0);
  // One entry per attribute, each sized by its distinct values: column 0 holds 1 and 3, column 1
  // holds 2, 4 and 6, column 2 only 5.
  ASSERT_EQ(s.worker.intervals.interval_rows.size(), 3u);
  EXPECT_EQ(s.worker.intervals.interval_rows[0].size(), 2u);
  EXPECT_EQ(s.worker.intervals.interval_rows[1].size(), 3u);
  EXPECT_EQ(s.worker.intervals.interval_rows[2].size(), 1u);
  EXPECT_EQ(s.worker.cell.current_group.size(), 3u);
}
