/*
 * Checks how a context turns attribute numbers into consecutive ids and how it takes over its
 * settings. The partition tests fill the table by hand, index it, then compare the id maps, the
 * left and right split and the rows, which indexing rewrites in place from numbers to ids. Each
 * row starts with its length, which stays as it is while the values after it are translated.
 */
#include "pairsift/sift_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "engine/value_domains.h"
#include "row_values.h"

TEST(Partition, ByCountForTransactions) {
  // Attributes 0 .. 2 left and 3 .. 7 right; those present in some row get ids, in order.
  for (const bool every_number_present : {true, false}) {
    SCOPED_TRACE(every_number_present);
    pairsift::SiftSettings settings;
    settings.left_count = 3;
    pairsift::SiftContext s(settings);
    // In the second table numbers 1, 4 and 6 occur in no row and the last row is empty, so five
    // ids cover eight numbers.
    s.table.rows = every_number_present
                       ? std::vector<std::vector<double>>{{3, 0, 1, 2}, {5, 3, 4, 5, 6, 7}}
                       : std::vector<std::vector<double>>{{2, 0, 2}, {3, 3, 5, 7}, {0}};
    s.table.row_count = static_cast<int>(s.table.rows.size());
    s.table.attribute_count = 8;
    s.partition_by_count();
    const std::vector<int> numbers = every_number_present
                                         ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                         : std::vector<int>{0, 2, 3, 5, 7};
    const int left = every_number_present ? 3 : 2;
    const int ids = static_cast<int>(numbers.size());
    EXPECT_EQ(s.ids.numbers, numbers);
    EXPECT_EQ(s.ids.left_ids, left);
    // These two count attribute numbers, present or not (3 left, 8 - 3 = 5 right), while left_ids
    // counts only the ids given out.
    EXPECT_EQ(s.ids.left_count, 3);
    EXPECT_EQ(s.ids.right_count(), 5);
    std::vector<int> left_ids(left), right_ids(ids - left);
    for (int i = 0; i < left; ++i) left_ids[i] = i;
    for (int j = 0; j < ids - left; ++j) right_ids[j] = left + j;
    EXPECT_EQ(s.attributes.left_attributes, left_ids);
    EXPECT_EQ(s.attributes.right_attributes, right_ids);
    EXPECT_EQ(s.attributes.left_count, left);
    EXPECT_EQ(s.attributes.right_count, ids - left);
    // The rows list ids now, in the same order.
    EXPECT_EQ(testing_support::row_values(s.table.rows[1]), every_number_present
                                   ? (std::vector<double>{5, 3, 4, 5, 6, 7})
                                   : (std::vector<double>{3, 2, 3, 4}));
    for (int a = 0; a < 8; ++a) {
      const auto at = std::find(numbers.begin(), numbers.end(), a);
      // A number that no row lists has no id and maps to -1, as 6 does in the second table.
      EXPECT_EQ(s.ids.id_of(a), at == numbers.end() ? -1 : static_cast<int>(at - numbers.begin()));
    }
    // Indexing twice changes nothing.
    s.partition_by_count();
    EXPECT_EQ(s.ids.numbers, numbers);
    // With gaps, number 3 became id 2. Translating the row again would read that 2 as a number and
    // turn it into 1, so this value shows a repeated call leaves rows alone.
    EXPECT_EQ(s.table.rows[1][1], every_number_present ? 3 : 2);
  }
}

// Both ways of numbering (a table over every number while that is small beside the rows,
// a sorted list of the numbers listed otherwise) give the same ids.
TEST(Partition, DenseAndSparseNumbersIndexAlike) {
  const std::vector<std::vector<double>> rows = {{2, 4, 9}, {0}, {3, 0, 4, 1000}};
  for (const int attribute_count : {1001, 2000000000}) {
    pairsift::SiftSettings settings;
    settings.left_count = 5;
    pairsift::SiftContext s(settings);
    s.table.rows = rows;
    s.table.row_count = 3;
    s.table.attribute_count = attribute_count;
    pairsift::index_attributes(s);
    // The split at 5 falls between numbers, not ids: 0 and 4 are left, 9 and 1000 right.
    EXPECT_EQ(s.ids.numbers, (std::vector<int>{0, 4, 9, 1000}));
    EXPECT_EQ(s.ids.left_ids, 2);
    EXPECT_EQ(testing_support::row_values(s.table.rows[2]), (std::vector<double>{3, 0, 1, 3}));
  }
}

TEST(Construction, TakesPathsSettingsAndTheStandardStreams) {
  pairsift::SiftSettings settings;
  settings.input_file = "data.txt";
  settings.output_file = "out";
  settings.left_count = 4;
  settings.number_of_result = 3;
  // Settings index the techniques from 0, so entry 1 switches on pruning_2 and entry 3 pruning_4.
  settings.pruning[1] = true;
  settings.pruning[3] = true;
  settings.l = 2;
  settings.r = 5;
  const pairsift::SiftContext s(settings);
  EXPECT_EQ(s.input_file, "data.txt");
  EXPECT_EQ(s.output_file, "out");
  EXPECT_EQ(s.ids.left_count, 4);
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
