/*
 * Fills the fields of a search by hand and checks three of its steps, each on its own: the split
 * of the attributes by left_count, the copy of the current pair into its saved slot, and the
 * emptying of a search by release.
 */
#include "engine/mi_search.h"

#include <gtest/gtest.h>

#include "engine/value_domains.h"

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

TEST(SavePair, WritesSizeAndMembersAndKeepsOlderTail) {
  mining::SiftSettings settings;
  settings.left_count = 3;
  mining::MiSearch s(settings);
  s.pair.allocate(3, 2);
  s.pair.x_set = {0, 1, 2};
  s.pair.x_size = 3;
  s.pair.y_set = {3, 4};
  s.pair.y_size = 1;
  s.save_pair();
  EXPECT_EQ(s.pair.saved_x[0], (std::vector<int>{3, 0, 1, 2}));
  s.pair.x_size = 2;
  s.pair.x_set = {1, 2, 0};
  s.save_pair();
  // Both saves write slot 0. The first left {3, 0, 1, 2}; the second writes the size 2 and the
  // members 1 and 2 over its start, so the last 2 is left over from the first. Only the leading
  // size says which entries count.
  EXPECT_EQ(s.pair.saved_x[0], (std::vector<int>{2, 1, 2, 2}));
  EXPECT_EQ(s.pair.saved_y[0], (std::vector<int>{1, 3, 0}));
}

TEST(Release, EmptiesEverything) {
  mining::SiftSettings settings;
  settings.input_file = "data.txt";
  settings.output_file = "out";
  settings.number_of_result = 3;
  mining::MiSearch s(settings);
  s.table.row_count = 2;
  s.table.attribute_count = 2;
  s.table.rows = {{1, 1}, {1, 0}};
  mining::build_transaction_domains(s.table, s.domains);
  s.partition_by_count();
  s.result_list.allocate(3, 0, 2);
  s.release();
  EXPECT_TRUE(s.table.rows.empty());
  EXPECT_TRUE(s.domains.value_groups.empty());
  EXPECT_TRUE(s.result_list.results.empty());
  EXPECT_TRUE(s.input_file.empty());
  EXPECT_TRUE(s.output_file.empty());
}
