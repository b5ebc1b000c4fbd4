#include "pairsift/sift_context.h"

#include <gtest/gtest.h>

#include <iostream>

#include "engine/value_domains.h"

TEST(Partition, ByCountForTransactions) {
  pairsift::SiftSettings settings;
  settings.left_count = 3;
  pairsift::SiftContext s(settings);
  s.table.attribute_count = 8;
  s.partition_by_count();
  EXPECT_EQ(s.attributes.left_attributes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.attributes.right_attributes, (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(s.attributes.right_count, 5);
}

TEST(Construction, TakesPathsSettingsAndTheStandardStreams) {
  pairsift::SiftSettings settings;
  settings.input_file = "data.txt";
  settings.output_file = "out";
  settings.left_count = 4;
  settings.number_of_result = 3;
  settings.pruning[1] = true;
  settings.pruning[3] = true;
  settings.l = 2;
  settings.r = 5;
  const pairsift::SiftContext s(settings);
  EXPECT_EQ(s.input_file, "data.txt");
  EXPECT_EQ(s.output_file, "out");
  EXPECT_EQ(s.attributes.left_count, 4);
  EXPECT_EQ(s.result_list.number_of_result, 3);
  EXPECT_FALSE(s.sift.pruning_1);
  EXPECT_TRUE(s.sift.pruning_2);
  EXPECT_FALSE(s.sift.pruning_3);
  EXPECT_TRUE(s.sift.pruning_4);
  EXPECT_EQ(s.sift.l, 2);
  EXPECT_EQ(s.sift.r, 5);
  EXPECT_EQ(s.console, &std::cout);
  EXPECT_EQ(s.errors, &std::cerr);
}
