// Bounds on the sides of a set pair and excluded attributes: the pairs a bounded search
// values are exactly those of the full search (valued the plain way, on one thread) that fit,
// in the same order, at every thread count; an excluded attribute is in none of them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pairsift/long_run.h"
#include "pairsift/run.h"
#include "pairsift/set_extension.h"
#include "sift_support.h"

using sift_support::Rows;

namespace {

using PairLog = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

struct Limits {
  int max_x = 0;
  int max_y = 0;
  std::vector<int> excluded;  // attribute numbers
};

// The pairs a search values, in order: the plain way on one thread, else the fast way on
// `threads` workers that hand off work at every chance.
PairLog valued(const Rows& rows, int n, const std::vector<bool>& pruning, bool grow_all,
               const Limits& limits, int threads) {
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_support::sift_search(rows, n, console, errors, 12, pruning, 2, 1);
  PairLog log;
  s.sift.evaluation_log = &log;
  s.sift.grow_all = grow_all;
  s.sift.plain_counts = threads == 1;
  s.sift.split_always = true;
  pairsift::index_attributes(s);
  pairsift::apply_search_limits(s, limits.excluded, limits.max_x, limits.max_y);
  pairsift::set_up_search(s);
  pairsift::seed_pairs(s, threads);
  return log;
}

bool fits(const std::pair<std::vector<int>, std::vector<int>>& pair, const Limits& limits) {
  const auto& [x, y] = pair;
  if (limits.max_x > 0 && static_cast<int>(x.size()) > limits.max_x) return false;
  if (limits.max_y > 0 && static_cast<int>(y.size()) > limits.max_y) return false;
  for (int a : limits.excluded) {
    for (const std::vector<int>* side : {&x, &y}) {
      for (int b : *side) {
        if (a == b) return false;
      }
    }
  }
  return true;
}

TEST(SiftLimits, BoundedSearchValuesTheFullSearchsPairsThatFitInOrder) {
  std::mt19937 rng(5);
  const std::vector<std::pair<Rows, int>> tables = {
      {sift_support::clustered_rows(rng, 200, 20, 16, 0.1), 6},
      {sift_support::random_rows(rng, 200, 16, 0.3), 6},
  };
  // Technique 4 compares a pair with earlier pairs of its sizes only, so bounds keep it; an
  // exclusion drops earlier pairs of the same sizes, so exclusions go without it. --grow=all
  // keeps the growth of a starting pair from hanging on an excluded pair's value.
  const std::vector<bool> all_but_4 = {false, true, true, false};
  const std::vector<bool> with_4 = {false, true, true, true};
  const std::vector<std::pair<Limits, std::vector<bool>>> cases = {
      {{1, 1, {}}, with_4},    {{2, 1, {}}, with_4},       {{1, 3, {}}, with_4},
      {{3, 2, {}}, with_4},    {{2, 0, {}}, all_but_4},    {{0, 0, {1, 9}}, all_but_4},
      {{2, 2, {0, 13}}, all_but_4},
  };
  // Whether some table has pairs that a case leaves out.
  std::vector<bool> cut(cases.size(), false);
  for (const auto& [rows, n] : tables) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      const auto& [limits, pruning] = cases[c];
      SCOPED_TRACE("max-x " + std::to_string(limits.max_x) + ", max-y " +
                   std::to_string(limits.max_y) + ", excluded " +
                   std::to_string(limits.excluded.size()) + ", technique 4 " +
                   std::to_string(pruning[3]));
      const PairLog full = valued(rows, n, pruning, true, {}, 1);
      PairLog expected;
      for (const auto& pair : full) {
        if (fits(pair, limits)) expected.push_back(pair);
      }
      if (expected.size() < full.size()) cut[c] = true;
      for (int threads : {1, 3}) {
        EXPECT_EQ(valued(rows, n, pruning, true, limits, threads), expected)
            << threads << " threads";
      }
    }
  }
  for (std::size_t c = 0; c < cases.size(); ++c) EXPECT_TRUE(cut[c]) << "case " << c;
}

}  // namespace
