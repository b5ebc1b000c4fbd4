#include "engine/mi_search.h"

#include <gtest/gtest.h>

#include "test_support.h"

using testing_support::dense_search;

namespace {

std::vector<int> left_of(int attribute_count, const std::vector<int>& right) {
  std::vector<std::vector<double>> rows{std::vector<double>(attribute_count, 0.0)};
  mining::MiSearch s = dense_search(rows, {1}, right);
  s.partition_attributes();
  EXPECT_EQ(s.attributes.left_count, static_cast<int>(s.attributes.left_attributes.size()));
  return s.attributes.left_attributes;
}

}  // namespace

TEST(Partition, CursorRuleOverTheRightAttributes) {
  EXPECT_EQ(left_of(5, {1, 3}), (std::vector<int>{0, 2, 4}));
  // Not ascending: attribute 1 is left and right, attribute 4 neither.
  EXPECT_EQ(left_of(5, {3, 1}), (std::vector<int>{0, 1, 2}));
  // A repeated number consumes the next attribute.
  EXPECT_EQ(left_of(5, {2, 2}), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(left_of(3, {}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(left_of(2, {0, 1}), (std::vector<int>{}));
}

TEST(Partition, ByCountForTransactions) {
  mining::SiftSettings settings;
  settings.left_count = 3;
  mining::MiSearch s(settings);
  s.table.attribute_count = 8;
  s.partition_by_count();
  EXPECT_EQ(s.attributes.left_attributes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.attributes.right_attributes, (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(s.attributes.right_count, 5);
}

TEST(Construction, CopiesListsAndConvertsTheThreshold) {
  std::vector<int> right{7};
  mining::MiSearch s("data.txt", "out", right, {}, 10, "0.75abc");
  right[0] = 99;
  EXPECT_EQ(s.attributes.right_attributes, (std::vector<int>{7}));
  EXPECT_EQ(s.attributes.categorical_count, 0);
  EXPECT_TRUE(s.attributes.categorical_attributes.empty());
  EXPECT_DOUBLE_EQ(s.merging_threshold, 0.75);
  EXPECT_EQ(s.result_list.number_of_result, 10);
}

TEST(SavePair, WritesSizeAndMembersAndKeepsOlderTail) {
  mining::MiSearch s = dense_search({{0, 0, 0, 0, 0}}, {1}, {3, 4});
  s.partition_attributes();
  mining::build_value_domains(s);
  s.allocate_search_state();
  s.pair.x_set = {0, 1, 2};
  s.pair.x_size = 3;
  s.pair.y_set = {3, 4};
  s.pair.y_size = 1;
  s.save_pair();
  EXPECT_EQ(s.pair.saved_x[0], (std::vector<int>{3, 0, 1, 2}));
  s.pair.x_size = 2;
  s.pair.x_set = {1, 2, 0};
  s.save_pair();
  EXPECT_EQ(s.pair.saved_x[0], (std::vector<int>{2, 1, 2, 2}));
  EXPECT_EQ(s.pair.saved_y[0], (std::vector<int>{1, 3, 0}));
}

TEST(Release, EmptiesEverything) {
  mining::MiSearch s = dense_search({{1, 2}, {3, 4}}, {1, 1}, {1});
  s.partition_attributes();
  mining::build_value_domains(s);
  s.allocate_search_state();
  s.release();
  EXPECT_TRUE(s.table.rows.empty());
  EXPECT_TRUE(s.domains.value_groups.empty());
  EXPECT_TRUE(s.result_list.results.empty());
  EXPECT_TRUE(s.input_file.empty());
  EXPECT_TRUE(s.output_file.empty());
}
