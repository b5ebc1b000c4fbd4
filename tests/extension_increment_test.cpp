#include "pairsift/extension_increment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "pairsift/plain_strategy.h"
#include "pairsift/row_sets.h"
#include "pairsift/run.h"
#include "pairsift/sift_context.h"
#include "sift_support.h"

using sift_support::Rows;
using sift_support::sift_search;

namespace {

double log2_of(double v) { return std::log(v) / std::log(2.0); }

// The increment of the set pair X, Y (attribute ids) after a step of the given kind, fast
// and plain.
struct Increments {
  double fast;
  double plain;
  int extended_rows;
};

Increments increment_of(const pairsift::SiftContext& s, pairsift::IncrementScratch& scratch,
                        const std::vector<int>& x, const std::vector<int>& y, int kind) {
  pairsift::SetPair pair;
  pair.x_set = x;
  pair.y_set = y;
  pair.x_size = static_cast<int>(x.size());
  pair.y_size = static_cast<int>(y.size());
  const pairsift::SiftProblem problem = pairsift::problem_of(s);
  const double fast = pairsift::set_increment(problem, pair, kind, scratch);
  return {fast, pairsift::plain_set_increment(problem, pair, kind), scratch.extended_rows};
}

// The ids of the given attribute numbers.
std::vector<int> ids_of(const pairsift::SiftContext& s, const std::vector<int>& numbers) {
  std::vector<int> ids;
  for (int a : numbers) ids.push_back(s.ids.id_of(a));
  return ids;
}

}  // namespace

TEST(ExtensionIncrement, WorkedExamples) {
  struct Case {
    const char* name;
    Rows rows;
    int n;
    std::vector<int> x;
    std::vector<int> y;
    int kind;
    double expected;
  };
  const std::vector<Case> cases = {
      // R(0) = all four rows; within it 1 in 3, 2 in 3, both in 2: a negative value.
      {"first X step", {{0, 1, 2}, {0, 1, 2}, {0, 2}, {0, 1}}, 2, {0, 1}, {2}, pairsift::kXStep,
       (2.0 / 4) * log2_of(2.0 * 4 / (3.0 * 3))},
      // R(2) = rows 0 1 2 3 5; within it 0 in 3, 3 in 3, both in 2.
      {"first Y step",
       {{0, 1, 2, 3}, {0, 2, 3}, {2}, {1, 2, 3}, {0, 3}, {0, 2}}, 2, {0}, {2, 3},
       pairsift::kYStep, (2.0 / 6) * log2_of(2.0 * 5 / (3.0 * 3))},
      // As above, then within R(2) and R(0) = rows 0 1 5: 1 in 1, 3 in 2, both in 1.
      {"Y step over two X attributes",
       {{0, 1, 2, 3}, {0, 2, 3}, {2}, {1, 2, 3}, {0, 3}, {0, 2}}, 2, {0, 1}, {2, 3},
       pairsift::kYStep,
       (2.0 / 6) * log2_of(2.0 * 5 / (3.0 * 3)) + (1.0 / 6) * log2_of(1.0 * 3 / (1.0 * 2))},
      // R(0) without 1 = rows 2 3 6: 2 in 2, 5 in 1, both in 1; R(0) with 1 = rows 0 1 4:
      // 2 in 2, 5 in 2, both in 1.
      {"second X step",
       {{0, 1, 2, 5}, {0, 1, 5}, {0, 2, 5}, {0, 2}, {0, 1, 2}, {2, 5}, {0}}, 3, {0, 1, 2}, {5},
       pairsift::kXStep,
       (1.0 / 7) * log2_of(1.0 * 3 / (2.0 * 1)) + (1.0 / 7) * log2_of(1.0 * 3 / (2.0 * 2))},
      // R(2) = rows 1 2 holds no 0: no term at all.
      {"empty conditions", {{0}, {1, 2, 3}, {2, 3}}, 2, {0, 1}, {2, 3}, pairsift::kYStep, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_search(c.rows, c.n, console, errors);
    pairsift::set_up_search(s);
    pairsift::IncrementScratch scratch;
    const Increments got = increment_of(s, scratch, ids_of(s, c.x), ids_of(s, c.y), c.kind);
    EXPECT_EQ(got.fast, c.expected);
    EXPECT_EQ(got.plain, c.expected);
  }
}

TEST(ExtensionIncrement, StartingPairTakesItsPairwiseValue) {
  std::ostringstream console;
  std::ostringstream errors;
  // Attribute 1 occurs in no row: attribute 2 has id 1.
  pairsift::SiftContext s = sift_search({{0, 2}, {0, 2}, {3}, {2, 3}}, 1, console, errors);
  pairsift::set_up_search(s);
  pairsift::IncrementScratch scratch;
  const Increments got = increment_of(s, scratch, {0}, {1}, pairsift::kStartingPair);
  EXPECT_EQ(got.fast, 0.5 * log2_of(8.0 / 6.0));
  EXPECT_EQ(got.plain, got.fast);
}

// The cached partitions must give the plain walk's sum, term by term in the same order, for
// any sequence of set pairs: steps that share a prefix with the previous call, that change
// an early attribute, or that change the other side.
TEST(ExtensionIncrement, CachedPartitionsMatchThePlainWalks) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    const int left = 2 + static_cast<int>(rng() % 5);
    const int right = 2 + static_cast<int>(rng() % 5);
    const int rows = 1 + static_cast<int>(rng() % 400);
    const double density = (2 + rng() % 8) / 10.0;
    const Rows data = sift_support::random_rows(rng, rows, left + right, density);
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_search(data, left, console, errors);
    pairsift::set_up_search(s);
    pairsift::IncrementScratch scratch;
    // Sides of present attributes, by id: left ids 0 .. left_ids-1, right ids behind them.
    const int left_ids = s.ids.left_ids;
    const int ids = s.ids.id_count();
    if (left_ids == 0 || left_ids == ids) continue;

    std::vector<int> x{0};
    std::vector<int> y{left_ids};
    for (int call = 0; call < 60; ++call) {
      // Walk like a search, but with jumps: grow a side, replace its last attribute, or start
      // that side afresh.
      std::vector<int>& side = rng() % 2 == 0 ? x : y;
      const int low = &side == &x ? 0 : left_ids;
      const int high = &side == &x ? left_ids : ids;
      const int action = static_cast<int>(rng() % 3);
      if (action == 0 && static_cast<int>(side.size()) < high - low) {
        side.push_back(low + static_cast<int>(rng() % (high - low)));
      } else if (action == 1) {
        side.back() = low + static_cast<int>(rng() % (high - low));
      } else {
        side.assign(1, low + static_cast<int>(rng() % (high - low)));
      }
      if (side.size() < 2) continue;
      const int kind = &side == &x ? pairsift::kXStep : pairsift::kYStep;
      const Increments got = increment_of(s, scratch, x, y, kind);
      ASSERT_EQ(got.fast, got.plain) << "round " << round << " call " << call;
      // The rows holding every attribute of the extended side.
      std::vector<int> all = pairsift::present_rows(pairsift::problem_of(s), side[0]);
      std::vector<int> narrowed;
      for (std::size_t i = 1; i < side.size(); ++i) {
        mining::intersect_rows(all, pairsift::present_rows(pairsift::problem_of(s), side[i]), narrowed);
        all.swap(narrowed);
      }
      ASSERT_EQ(got.extended_rows, static_cast<int>(all.size()));
    }
  }
}

// Searches that go deep on one side: levels with more groups than a count looks at one by
// one, attributes in most rows (counted through the rows without them), attributes too rare
// for a bitset, and pairs that grow right after their step was valued (the level reuses
// that step's counts) or after a sibling was valued in between (it counts afresh). Each
// step is checked against the plain walk, sum and extended rows alike.
TEST(ExtensionIncrement, DeepSearchesMatchThePlainWalks) {
  std::mt19937 rng(29);
  for (int round = 0; round < 8; ++round) {
    const int left = 3 + static_cast<int>(rng() % 4);
    const int right = 14 + static_cast<int>(rng() % 5);
    const int rows = 500 + static_cast<int>(rng() % 700);
    // Per attribute: in most rows, in about half, in a third, or in under one row in 32.
    std::vector<double> density;
    for (int a = 0; a < left + right; ++a) {
      density.push_back(std::vector<double>{0.85, 0.5, 0.5, 0.3, 0.01}[rng() % 5]);
    }
    Rows data(rows);
    for (int r = 0; r < rows; ++r) {
      for (int a = 0; a < left + right; ++a) {
        if (std::bernoulli_distribution(density[a])(rng)) data[r].push_back(a);
      }
    }
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_search(data, left, console, errors);
    pairsift::set_up_search(s);
    const int left_ids = s.ids.left_ids;
    const int ids = s.ids.id_count();
    if (left_ids == 0 || left_ids == ids) continue;
    pairsift::IncrementScratch scratch;
    const pairsift::SiftProblem problem = pairsift::problem_of(s);

    // One depth-first walk: Y grows up to its whole side, X steps come while Y has one
    // attribute, and a step's pair is grown at random.
    std::vector<int> x{static_cast<int>(rng() % 2)};
    std::vector<int> y{left_ids + static_cast<int>(rng() % 2)};
    int steps = 0;
    const auto check = [&](int kind) {
      const Increments got = increment_of(s, scratch, x, y, kind);
      ASSERT_EQ(got.fast, got.plain) << "round " << round << " step " << steps;
      const std::vector<int>& side = kind == pairsift::kXStep ? x : y;
      std::vector<int> all = pairsift::present_rows(problem, side[0]);
      std::vector<int> narrowed;
      for (std::size_t i = 1; i < side.size(); ++i) {
        mining::intersect_rows(all, pairsift::present_rows(problem, side[i]), narrowed);
        all.swap(narrowed);
      }
      ASSERT_EQ(got.extended_rows, static_cast<int>(all.size()));
      ++steps;
    };
    const std::function<void(int)> grow = [&](int depth) {
      if (depth > 12 || steps > 250 || ::testing::Test::HasFatalFailure()) return;
      for (int step = 0; step < 2; ++step) {
        const bool x_step = step == 1;
        if (x_step && y.size() != 1) break;
        std::vector<int>& side = x_step ? x : y;
        const int high = x_step ? left_ids : ids;
        for (int a = side.back() + 1; a < high; ++a) {
          side.push_back(a);
          check(x_step ? pairsift::kXStep : pairsift::kYStep);
          if (rng() % 3 != 0) grow(depth + 1);
          side.pop_back();
        }
      }
    };
    grow(0);
  }
}
