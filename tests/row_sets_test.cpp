#include "pairsift/row_sets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pairsift/run.h"
#include "sift_support.h"

// Restrictions by an attribute, answered from a bitset or by galloping through a row list,
// against the plain merge-intersection; query lists from every row to a few.
TEST(RowSets, RestrictionsMatchTheMergeIntersection) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    const int rows = 1 + static_cast<int>(rng() % 2000);
    const sift_support::Rows data = sift_support::random_rows(rng, rows, 30, 0.5);
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_support::sift_search(data, 10, console, errors);
    pairsift::set_up_search(s);
    const pairsift::SiftProblem problem = pairsift::problem_of(s);
    for (int a = 0; a < s.ids.id_count(); ++a) {
      // Queries: every k-th row, for a spread of k.
      for (int step : {1, 2, 7, 50, 997}) {
        std::vector<int> query;
        for (int r = static_cast<int>(rng() % step); r < rows; r += step) query.push_back(r);
        std::vector<int> expected;
        mining::intersect_rows(query, pairsift::present_rows(problem, a), expected);
        std::vector<int> kept;
        pairsift::keep_present(problem, query, a, kept);
        ASSERT_EQ(kept, expected) << "attribute " << a << " step " << step;
        // The same questions asked one by one, in ascending order.
        pairsift::PresenceTest present(problem, a);
        for (int r : query) {
          ASSERT_EQ(present(r), std::binary_search(expected.begin(), expected.end(), r));
        }
      }
    }
  }
}

// Rows of two attributes and restrictions by ANDs of bitsets, against the merge-intersection:
// attributes of every density (with and without bitsets), query lists dense and sparse.
TEST(RowSets, BitsetRestrictionsMatchTheMergeIntersection) {
  std::mt19937 rng(5);
  for (int round = 0; round < 10; ++round) {
    const int rows = 1 + static_cast<int>(rng() % 3000);
    const sift_support::Rows data = sift_support::random_rows(rng, rows, 24, 0.6);
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_support::sift_search(data, 8, console, errors);
    pairsift::set_up_search(s);
    const pairsift::SiftProblem problem = pairsift::problem_of(s);
    std::vector<std::uint64_t> buffer;
    for (int a = 0; a < s.ids.id_count(); ++a) {
      for (int b = 0; b < s.ids.id_count(); ++b) {
        std::vector<int> expected;
        mining::intersect_rows(pairsift::present_rows(problem, a),
                               pairsift::present_rows(problem, b), expected);
        std::vector<int> both{-1};
        pairsift::intersect_present(problem, a, b, both);
        ASSERT_EQ(both, expected) << "attributes " << a << " " << b;
        if (s.sift.present_bits[b].empty()) continue;
        // The rows of a, then every third of them, as a bitset restricted by b.
        for (int step : {1, 3}) {
          std::vector<int> query;
          const std::vector<int>& rows_a = pairsift::present_rows(problem, a);
          for (std::size_t i = 0; i < rows_a.size(); i += step) query.push_back(rows_a[i]);
          mining::intersect_rows(query, pairsift::present_rows(problem, b), expected);
          std::vector<int> kept{-1};
          pairsift::keep_present_bits(problem, pairsift::row_bits(query, buffer), b, kept);
          ASSERT_EQ(kept, expected) << "attributes " << a << " " << b << " step " << step;
        }
      }
    }
  }
}
