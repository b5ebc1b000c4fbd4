#include "pairsift/set_extension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "pairsift/merge_report.h"
#include "pairsift/run.h"
#include "engine/input_error.h"
#include "engine/result_list.h"
#include "sift_support.h"
#include "test_support.h"

using sift_support::Rows;
using sift_support::sift_search;

namespace {

using PairLog = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

// A context with left attributes 0, 1 and right attributes 2, 3 whose pairwise values are
// given directly, holding the pair x, y.
struct PruningFixture {
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search({{0, 1, 2, 3}}, 2, console, errors);

  PruningFixture(bool p2, bool p3, bool p4, int l, int r) {
    pairsift::set_up_search(s);
    s.sift.pruning_1 = true;  // consulted by no test
    s.sift.pruning_2 = p2;
    s.sift.pruning_3 = p3;
    s.sift.pruning_4 = p4;
    s.sift.l = l;
    s.sift.r = r;
    // Rows x, columns y - 2.
    s.sift.pairwise_mi = pairsift::PairwiseTable::from_rows({{0.1, 0.2}, {0.3, 0.05}});
  }

  bool accept(const std::vector<int>& x, const std::vector<int>& y, double a, double b) {
    pairsift::SetPair pair;
    pair.x_set = x;
    pair.y_set = y;
    pair.x_size = static_cast<int>(x.size());
    pair.y_size = static_cast<int>(y.size());
    return pairsift::accept_extension(pairsift::problem_of(s), pair, best, a, b);
  }

  pairsift::BestBySize best;
};

}  // namespace

TEST(AcceptExtension, TechniquesTwoAndThree) {
  struct Case {
    const char* name;
    bool p2, p3;
    std::vector<int> x, y;
    double a, b;
    bool accepted;
  };
  // Pairwise values: (0,2) 0.1, (0,3) 0.2, (1,2) 0.3, (1,3) 0.05.
  const std::vector<Case> cases = {
      {"one-by-one pairs pass every test", true, true, {1}, {2}, -5.0, 0.0, true},
      {"no technique on", false, false, {0, 1}, {2, 3}, -1.0, 0.0, true},
      {"3: below a pairwise value inside", false, true, {0}, {2, 3}, 0.15, 9.0, false},
      {"3: at least every pairwise value", false, true, {0}, {2, 3}, 0.2, -9.0, true},
      {"2: total at the pairwise sum", true, false, {0}, {2, 3}, 0.1, 0.2, false},
      {"2: total above the pairwise sum", true, false, {0}, {2, 3}, 0.1, 0.2001, true},
      {"2: four pairwise values summed", true, false, {0, 1}, {2, 3}, 0.5, 0.15, false},
      {"2 and 3 both pass", true, true, {0, 1}, {2}, 0.3, 0.11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PruningFixture f(c.p2, c.p3, false, 1, 1);
    EXPECT_EQ(f.accept(c.x, c.y, c.a, c.b), c.accepted);
  }
}

TEST(AcceptExtension, TechniqueFourRaisesTheBarPerSize) {
  PruningFixture f(false, false, true, 2, 1);
  // Below the X size l: not tested, nothing stored.
  EXPECT_TRUE(f.accept({0}, {2, 3}, -1.0, 0.0));
  EXPECT_EQ(f.best.get(1, 2), 0.0);
  // The cells start at 0.0: a total of 0 is rejected, a positive one passes and is stored.
  EXPECT_FALSE(f.accept({0, 1}, {2}, 0.0, 0.0));
  EXPECT_TRUE(f.accept({0, 1}, {2}, 0.25, 0.5));
  EXPECT_EQ(f.best.get(2, 1), 0.75);
  // Later pairs of that size must exceed it; another size has its own cell.
  EXPECT_FALSE(f.accept({0, 1}, {3}, 0.5, 0.25));
  EXPECT_TRUE(f.accept({0, 1}, {3}, 0.5, 0.2500001));
  EXPECT_TRUE(f.accept({0, 1}, {2, 3}, 0.1, 0.0));
  EXPECT_EQ(f.best.get(2, 2), 0.1);
}

TEST(SeedPairs, GrowsOnlyTheStrongestStartingPairYBeforeX) {
  // Pairwise: (0,2) 0.295 (the largest), (1,2) 0.264, (1,3) 0.147, (0,3) 0.061.
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search({{3}, {0, 3}, {0, 1, 2, 3}, {}, {0, 2}}, 2, console, errors);
  PairLog log;
  s.sift.evaluation_log = &log;
  pairsift::set_up_search(s);
  pairsift::seed_pairs(s);
  const PairLog expected = {{{0}, {2}},    {{0}, {2, 3}}, {{0, 1}, {2}}, {{0, 1}, {2, 3}},
                            {{0}, {3}},    {{1}, {2}},    {{1}, {3}}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(console.str().substr(console.str().find("a:")), "a:0\ta:1\t");
}

TEST(SeedPairs, SkipsWeakStartingPairsAndEmptyRows) {
  // 0 occurs in no row (its mark is still written). (1,3) and (1,4) start; (2,3) is negative
  // and (2,4) has no common row. Growing (1,3), the largest, by 4 leaves no row, so only the
  // X step to 2 is valued.
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search({{1, 4}, {1, 3}, {2}, {1, 2}, {1, 2, 3}}, 3, console, errors);
  PairLog log;
  s.sift.evaluation_log = &log;
  pairsift::set_up_search(s);
  ASSERT_EQ(s.ids.numbers, (std::vector<int>{1, 2, 3, 4}));  // ids 0 .. 3; 0 holds no row
  ASSERT_LT(s.sift.pairwise_mi.value(s.ids.id_of(2), s.ids.id_of(3) - s.ids.left_ids), 0.0);
  pairsift::seed_pairs(s);
  const PairLog expected = {{{1}, {3}}, {{1, 2}, {3}}, {{1}, {4}}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(console.str().substr(console.str().find("a:")), "a:0\ta:1\ta:2\t");
}

// Whole searches with the fast counts against the plain merge-intersection strategy: the
// console, the result list (every measure, bit for bit), the size bars and the groups of
// the merge report must be the same.
TEST(SeedPairs, FastCountsMatchThePlainStrategy) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    // Every third round has many rare attributes, so that growth looks for candidates in
    // the rows rather than trying every later attribute.
    const bool wide = round % 3 == 2;
    const int attributes = wide ? 60 + static_cast<int>(rng() % 140)
                                : 3 + static_cast<int>(rng() % 14);
    const int rows = 1 + static_cast<int>(rng() % 300);
    const double density = wide ? 0.1 : (2 + rng() % 7) / 10.0;
    const Rows data =
        round % 3 == 0
            ? sift_support::random_rows(rng, rows, attributes, density)
            : sift_support::clustered_rows(rng, rows, attributes, 2 + static_cast<int>(rng() % 4),
                                           density / 6);
    const int n = 1 + static_cast<int>(rng() % (attributes - 1));
    const std::vector<bool> pruning{false, rng() % 3 == 0, rng() % 3 == 0, rng() % 3 == 0};
    const int l = static_cast<int>(rng() % 3);
    const int r = static_cast<int>(rng() % 3);
    const int capacity = 1 + static_cast<int>(rng() % 30);

    std::ostringstream fast_console;
    std::ostringstream plain_console;
    std::ostringstream errors;
    pairsift::SiftContext fast = sift_search(data, n, fast_console, errors, capacity, pruning, l, r);
    pairsift::SiftContext plain = sift_search(data, n, plain_console, errors, capacity, pruning, l, r);
    plain.sift.plain_counts = true;
    PairLog fast_log;
    PairLog plain_log;
    fast.sift.evaluation_log = &fast_log;
    plain.sift.evaluation_log = &plain_log;
    pairsift::set_up_search(fast);
    pairsift::set_up_search(plain);
    pairsift::seed_pairs(fast);
    pairsift::seed_pairs(plain);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(fast_log, plain_log);
    ASSERT_EQ(fast_console.str(), plain_console.str());
    ASSERT_TRUE(fast.best_by_size == plain.best_by_size);
    const mining::ResultList& a = fast.result_list;
    const mining::ResultList& b = plain.result_list;
    ASSERT_EQ(a.result_count, b.result_count);
    for (int i = 0; i < a.result_count; ++i) {
      const mining::ResultRecord& p = a.results[i];
      const mining::ResultRecord& q = b.results[i];
      ASSERT_EQ(std::vector<int>(p.x_attrs.begin(), p.x_attrs.begin() + p.x_size),
                std::vector<int>(q.x_attrs.begin(), q.x_attrs.begin() + q.x_size));
      ASSERT_EQ(std::vector<int>(p.y_attrs.begin(), p.y_attrs.begin() + p.y_size),
                std::vector<int>(q.y_attrs.begin(), q.y_attrs.begin() + q.y_size));
      const std::vector<double> pm{p.mi, p.ratio, p.entropy, p.recall, p.opp_recall,
                                   p.allconf, p.p};
      const std::vector<double> qm{q.mi, q.ratio, q.entropy, q.recall, q.opp_recall,
                                   q.allconf, q.p};
      ASSERT_EQ(pm, qm) << "result " << i;
    }
    const auto fast_groups = pairsift::group_results(fast);
    const auto plain_groups = pairsift::group_results(plain);
    ASSERT_EQ(fast_groups.size(), plain_groups.size());
    for (std::size_t g = 0; g < fast_groups.size(); ++g) {
      ASSERT_EQ(fast_groups[g].x, plain_groups[g].x);
      ASSERT_EQ(fast_groups[g].y, plain_groups[g].y);
    }
  }
}

// Numbers that no row lists take no part in the search: the same rows renumbered with gaps
// (and n moved with them) value the same set pairs in the same order, on one thread and on
// several, and keep the same results with the same measures, only under their new numbers.
TEST(SeedPairs, GapsInTheNumbersChangeOnlyTheNames) {
  std::mt19937 rng(41);
  for (int round = 0; round < 24; ++round) {
    const int attributes = 4 + static_cast<int>(rng() % 20);
    const int rows = 20 + static_cast<int>(rng() % 200);
    const Rows dense =
        round % 2 == 0 ? sift_support::random_rows(rng, rows, attributes, 0.3)
                       : sift_support::clustered_rows(rng, rows, attributes, 3, 0.08);
    std::vector<int> number;
    const Rows sparse = sift_support::spread_numbers(rng, dense, attributes, 5000, &number);
    const int n = 1 + static_cast<int>(rng() % (attributes - 1));
    // Any number after the last left attribute's and up to the first right one's splits
    // the attributes the same way.
    const int sparse_n = number[n - 1] + 1 + static_cast<int>(rng() % (number[n] - number[n - 1]));
    const std::vector<bool> pruning{false, rng() % 2 == 0, rng() % 2 == 0, rng() % 2 == 0};
    const int capacity = 5 + static_cast<int>(rng() % 40);
    const int threads = round % 3 == 0 ? 1 : 3;
    SCOPED_TRACE("round " + std::to_string(round) + " threads " + std::to_string(threads));

    std::ostringstream console, sparse_console, errors;
    pairsift::SiftContext a = sift_search(dense, n, console, errors, capacity, pruning, 1, 1);
    pairsift::SiftContext b =
        sift_search(sparse, sparse_n, sparse_console, errors, capacity, pruning, 1, 1);
    PairLog a_log, b_log;
    a.sift.evaluation_log = &a_log;
    b.sift.evaluation_log = &b_log;
    pairsift::set_up_search(a);
    pairsift::set_up_search(b);
    pairsift::seed_pairs(a);
    const std::size_t pairwise_text = sparse_console.str().size();
    pairsift::seed_pairs(b, threads);
    // A mark for every left number, present or not.
    std::string marks;
    for (int k = 0; k < sparse_n; ++k) {
      marks += "a:";
      marks += std::to_string(k);
      marks += '\t';
    }
    ASSERT_EQ(sparse_console.str().substr(pairwise_text), marks);

    const auto renumber = [&number](std::vector<int> side) {
      for (int& x : side) x = number[x];
      return side;
    };
    ASSERT_EQ(a_log.size(), b_log.size());
    for (std::size_t k = 0; k < a_log.size(); ++k) {
      ASSERT_EQ(renumber(a_log[k].first), b_log[k].first) << k;
      ASSERT_EQ(renumber(a_log[k].second), b_log[k].second) << k;
    }
    ASSERT_TRUE(a.best_by_size == b.best_by_size);
    ASSERT_EQ(a.sift.pairwise_max, b.sift.pairwise_max);
    ASSERT_EQ(a.result_list.result_count, b.result_list.result_count);
    for (int i = 0; i < a.result_list.result_count; ++i) {
      const mining::ResultRecord& p = a.result_list.results[i];
      const mining::ResultRecord& q = b.result_list.results[i];
      ASSERT_EQ(renumber(std::vector<int>(p.x_attrs.begin(), p.x_attrs.begin() + p.x_size)),
                std::vector<int>(q.x_attrs.begin(), q.x_attrs.begin() + q.x_size));
      ASSERT_EQ(renumber(std::vector<int>(p.y_attrs.begin(), p.y_attrs.begin() + p.y_size)),
                std::vector<int>(q.y_attrs.begin(), q.y_attrs.begin() + q.y_size));
      ASSERT_EQ((std::vector<double>{p.mi, p.p, p.recall, p.opp_recall, p.allconf}),
                (std::vector<double>{q.mi, q.p, q.recall, q.opp_recall, q.allconf}));
    }
  }
}

// A result list that reaches its record budget ends the run with one error naming
// number_of_result, before any report is written, on one thread and on several; with the
// budget the same run keeps all its results.
TEST(SeedPairs, ResultsBeyondTheRecordBudgetStopTheRun) {
  std::mt19937 rng(43);
  const Rows data = sift_support::clustered_rows(rng, 300, 40, 4, 0.05);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    testing_support::TempDir dir;
    testing_support::WorkingDirectory here(dir.path());
    std::ostringstream console, errors;
    pairsift::SiftContext all = sift_search(data, 20, console, errors, 2147483647);
    pairsift::run_search(all, threads);
    const int results = all.result_list.result_count;
    ASSERT_GT(results, 2 * mining::ResultList::kInitialRecords);
    std::remove("out.txt");

    pairsift::SiftContext s = sift_search(data, 20, console, errors, 2147483647);
    s.input_file = "data.txt";
    pairsift::index_attributes(s);
    // Room for one record fewer than the results: records hold as many attributes per side
    // as the longest row (or the side) has.
    int longest = 0;
    for (const std::vector<int>& row : data) longest = std::max(longest, static_cast<int>(row.size()));
    const std::int64_t record = mining::ResultList::record_bytes(
        std::min(s.ids.left_ids, longest), std::min(s.ids.id_count() - s.ids.left_ids, longest));
    s.result_list.record_budget = (results - 1) * record;
    try {
      pairsift::run_search(s, threads);
      ADD_FAILURE() << "no error";
    } catch (const mining::InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "data.txt: the result list outgrew the memory available to this run at " +
                    std::to_string(results - 1) +
                    " results (number_of_result = 2147483647); a smaller number_of_result "
                    "keeps it within");
    }
    EXPECT_FALSE(std::ifstream("out.txt").is_open());
  }
}
