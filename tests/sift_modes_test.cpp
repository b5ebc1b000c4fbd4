// pairsift's opt-in search modes: every accepted starting pair grows (--grow=all), and set
// pairs ranked by their own information (--rank=set). Planted conjunctions, a right item
// present exactly when two or three left items all are, among independent noise items, must
// come out first, exactly their items, once both modes are on.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/result_list.h"
#include "pairsift/run.h"
#include "pairsift/set_extension.h"
#include "pairsift/sift_result.h"
#include "sift_support.h"
#include "test_support.h"

using sift_support::Rows;
using sift_support::sift_search;

namespace {

// The information of a 2x2 table written out cell by cell, for comparison.
double information_by_cells(double both, double x, double y, double n) {
  const double cells[4][3] = {
      {both, x, y}, {x - both, x, n - y}, {y - both, n - x, y}, {n - x - y + both, n - x, n - y}};
  double sum = 0.0;
  for (const auto& c : cells) {
    if (c[0] > 0) sum += c[0] / n * std::log2(c[0] * n / (c[1] * c[2]));
  }
  return sum;
}

// Seeded transactions with a planted conjunction: left items 0 .. left-1 and right items
// left .. left+right-1, each noise item present with its own probability between 0.2 and
// 0.6; the right item `target` is present exactly when every item of `planted` is.
Rows planted_rows(unsigned seed, int rows, int left, int right, const std::vector<int>& planted,
                  int target) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> chance(0.2, 0.6);
  std::vector<double> p(left + right);
  for (double& q : p) q = chance(rng);
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  Rows out(rows);
  for (std::vector<int>& row : out) {
    bool all = true;
    for (int a = 0; a < left + right; ++a) {
      if (a == target) {
        if (all) row.push_back(a);
        continue;
      }
      const bool present = draw(rng) < p[a];
      if (present) row.push_back(a);
      for (int x : planted) {
        if (x == a && !present) all = false;
      }
    }
  }
  return out;
}

struct ModeRun {
  std::vector<int> first_x;
  std::vector<int> first_y;
  double first_mi = 0.0;
  std::string counts;
};

ModeRun search_with_modes(const Rows& rows, int n, bool grow_all, bool rank_set,
                          int threads = 1) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory here(dir.path());
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search(rows, n, console, errors, 20);
  s.sift.grow_all = grow_all;
  s.sift.rank_set = rank_set;
  pairsift::run_search(s, threads);
  EXPECT_EQ(errors.str(), "");
  ModeRun run;
  const mining::ResultRecord& first = s.result_list.results[0];
  run.first_x.assign(first.x_attrs.begin(), first.x_attrs.begin() + first.x_size);
  run.first_y.assign(first.y_attrs.begin(), first.y_attrs.begin() + first.y_size);
  run.first_mi = first.mi;
  run.counts = pairsift::search_counts_line(s);
  return run;
}

}  // namespace

TEST(SetPairInformation, FromTheTwoByTwoTable) {
  const struct {
    int both, x, y, n;
    double bits;
  } cases[] = {
      {2, 2, 2, 8, information_by_cells(2, 2, 2, 8)},  // X exactly when Y, a quarter of rows
      {4, 4, 4, 8, 1.0},                               // X exactly when Y, half the rows
      {2, 4, 4, 8, 0.0},                               // independent: every ratio is 1
      {2, 6, 4, 12, 0.0},                              // independent, uneven margins
      {5, 5, 5, 5, 0.0},                               // every row holds both
      {0, 4, 4, 8, 1.0},                               // X exactly when not Y
      {3, 4, 5, 10, information_by_cells(3, 4, 5, 10)},
      {1, 1, 1, 1000000, information_by_cells(1, 1, 1, 1000000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.both) + " " + std::to_string(c.x) + " " +
                 std::to_string(c.y) + " " + std::to_string(c.n));
    const double v = pairsift::set_pair_information(c.both, c.x, c.y, c.n);
    EXPECT_NEAR(v, c.bits, 1e-12);
    EXPECT_GE(v, 0.0);
    if (c.bits == 0.0) {
      EXPECT_EQ(v, 0.0);
    }
  }
  // Rows beyond 2^31 in the products: formed in 64 bits, not overflowed.
  const int big = 2000000000;
  EXPECT_NEAR(pairsift::set_pair_information(big / 2, big / 2, big / 2, big), 1.0, 1e-12);
}

// With pruning off and both modes on, the planted set pair ranks first with exactly its
// items, valued by its own information, and the closing counts name grown results.
TEST(SearchModes, PlantedConjunctionRanksFirst) {
  const struct {
    std::vector<int> planted;
    int target;
  } plants[] = {{{1, 4}, 9}, {{0, 3, 6}, 8}, {{2, 5, 7}, 10}};
  for (const auto& plant : plants) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("target " + std::to_string(plant.target) + ", seed " + std::to_string(seed));
      const Rows rows = planted_rows(seed, 600, 8, 4, plant.planted, plant.target);
      const ModeRun both = search_with_modes(rows, 8, true, true);
      EXPECT_EQ(both.first_x, plant.planted);
      EXPECT_EQ(both.first_y, std::vector<int>{plant.target});
      int joint = 0;
      for (const std::vector<int>& row : rows) {
        for (int a : row) joint += a == plant.target ? 1 : 0;
      }
      // X exactly when Y: the information is the entropy of the event.
      EXPECT_EQ(both.first_mi, pairsift::set_pair_information(joint, joint, joint, 600));
      EXPECT_NE(both.counts.find("kept: 20, kept with more than one attribute on a side: "),
                std::string::npos)
          << both.counts;
      EXPECT_EQ(both.counts.find("side: 0"), std::string::npos) << both.counts;
    }
  }
}

// The closing counts: every pair valued, the results kept, and those with a grown side.
TEST(SearchModes, CountsLineOfTheDefaultSearch) {
  std::mt19937 rng(4);
  const Rows rows = sift_support::clustered_rows(rng, 80, 8, 3, 0.1);
  testing_support::TempDir dir;
  testing_support::WorkingDirectory here(dir.path());
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search(rows, 4, console, errors, 5);
  std::vector<std::pair<std::vector<int>, std::vector<int>>> log;
  s.sift.evaluation_log = &log;
  pairsift::run_search(s, 1);
  int grown = 0;
  for (int k = 0; k < s.result_list.result_count; ++k) {
    const mining::ResultRecord& r = s.result_list.results[k];
    grown += (r.x_size > 1 || r.y_size > 1) ? 1 : 0;
  }
  EXPECT_EQ(pairsift::search_counts_line(s),
            "set pairs evaluated: " + std::to_string(log.size()) +
                ", kept: " + std::to_string(s.result_list.result_count) +
                ", kept with more than one attribute on a side: " + std::to_string(grown));
}
