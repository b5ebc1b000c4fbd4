#include "pairsift/row_sets.h"

#include <gtest/gtest.h>

#include <random>

#include "pairsift/run.h"
#include "sift_support.h"

// Restrictions by an attribute, answered from a bitset or by galloping through a row list,
// against the plain merge-intersection; query lists of every length, from one row to all.
TEST(RowSets, RestrictionsMatchTheMergeIntersection) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    const int rows = 1 + static_cast<int>(rng() % 2000);
    const sift_support::Rows data = sift_support::random_rows(rng, rows, 30, 0.5);
    std::ostringstream console;
    std::ostringstream errors;
    mining::MiSearch s = sift_support::sift_search(data, 10, console, errors);
    pairsift::set_up_search(s);
    for (int a = 0; a < 30; ++a) {
      // Queries: every k-th row, for a spread of k.
      for (int step : {1, 2, 7, 50, 997}) {
        std::vector<int> query;
        for (int r = static_cast<int>(rng() % step); r < rows; r += step) query.push_back(r);
        std::vector<int> expected;
        pairsift::merge_intersection(query, pairsift::present_rows(s, a), expected);
        std::vector<int> kept;
        pairsift::keep_present(s, query, a, kept);
        ASSERT_EQ(kept, expected) << "attribute " << a << " step " << step;
        ASSERT_EQ(pairsift::count_present(s, query, a), static_cast<int>(expected.size()));
        std::vector<int> split{-1};  // appended behind what is there
        const int absent = pairsift::append_split_by_presence(s, query, a, split);
        ASSERT_EQ(absent, static_cast<int>(query.size() - expected.size()));
        ASSERT_EQ(std::vector<int>(split.begin() + 1 + absent, split.end()), expected);
        std::vector<int> rest(split.begin() + 1, split.begin() + 1 + absent);
        ASSERT_TRUE(std::is_sorted(rest.begin(), rest.end()));
        for (int r : rest) {
          ASSERT_FALSE(std::binary_search(expected.begin(), expected.end(), r));
        }
      }
    }
  }
}
