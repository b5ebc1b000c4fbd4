/*
 * Checks how columns of a table are split into distinct values, row groups and ordered gaps
 * between neighbouring values. Most tests fill a small table through a helper, run the build, and
 * where gaps matter normalise and then order them, each step reading what the one before left in
 * the same struct. Small cases compare against results worked out by hand. Larger seeded ones
 * compare against slow, simple reference versions of the build and of the gap sort written here.
 * Equal gaps must land in one particular order, so the tests compare gap indices and not just gap
 * sizes.
 */
#include "engine/value_domains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "engine/table.h"
#include "random_tables.h"

namespace {

// A dense table of the given rows (weight 1 each), its partition and its value domains.
struct Domains {
  mining::Table table;
  mining::AttributePartition attributes;
  // Stays empty until a test runs a build on it; dense_table fills only the table and the
  // partition.
  mining::ValueDomains domains;
};

// The width comes from the first row alone, so all rows must be equally long; an empty list gives
// width 0 instead of reading a missing first row.
Domains dense_table(const std::vector<std::vector<double>>& rows,
                    const std::vector<int>& categorical = {}) {
  Domains s;
  s.table.row_count = static_cast<int>(rows.size());
  s.table.attribute_count = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  s.table.rows = rows;
  s.table.weights.assign(rows.size(), 1);
  s.table.total_weight = static_cast<long long>(rows.size());
  s.attributes.categorical_attributes = categorical;
  s.attributes.categorical_count = static_cast<int>(categorical.size());
  return s;
}

// The indices show which gap went where, which the gap sizes cannot do when several are equal.
std::vector<int> gap_indices(const std::vector<mining::GapRecord>& gaps) {
  std::vector<int> indices;
  for (const auto& g : gaps) indices.push_back(g.index);
  return indices;
}

}  // namespace

TEST(ValueDomains, DenseColumnGivesGroupsNormalisedValuesAndGaps) {
  Domains s = dense_table({{3}, {1}, {3}, {2}});
  mining::build_value_domains(s.table, s.domains);
  mining::normalise_domains(s.domains);
  // Must follow normalise_domains: the gaps are measured on the 0 to 1 scale, so the raw step from
  // 1 to 2 counts as 0.5 below.
  mining::order_gaps(s.attributes, s.domains);
  const auto& d = s.domains;
  EXPECT_EQ(d.distinct_count[0], 3);
  EXPECT_EQ(d.distinct_values[0], (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(d.value_groups[0].size(), 3u);
  EXPECT_EQ(d.value_groups[0][0].rows, (std::vector<int>{1}));
  EXPECT_EQ(d.value_groups[0][1].rows, (std::vector<int>{3}));
  EXPECT_EQ(d.value_groups[0][2].rows, (std::vector<int>{0, 2}));
  EXPECT_EQ(d.value_groups[0][2].row_count, 2);
  EXPECT_EQ(d.value_groups[0][2].value, 3.0);
  // Maps each row to the position of its value among the sorted distinct ones: rows 0 and 2 hold
  // 3, which is at position 2.
  EXPECT_EQ(d.row_value[0], (std::vector<int>{2, 0, 2, 1}));
  EXPECT_EQ(d.normalised_values[0], (std::vector<double>{0, 0.5, 1}));
  ASSERT_EQ(d.gap_order[0].size(), 2u);
  EXPECT_EQ(gap_indices(d.gap_order[0]), (std::vector<int>{0, 1}));
  EXPECT_EQ(d.gap_order[0][0].gap, 0.5);
}

// All four gaps are 0.25, so only the pivot swaps move them. Over 0..3 the middle one goes to the
// front, giving 1 0 2 3; over 1..3 the swap gives 1 2 0 3; over 2..3 the middle is already in
// front.
TEST(ValueDomains, EqualGapsTakeTheQuicksortOrder) {
  Domains s = dense_table({{4}, {0}, {2}, {1}, {3}});
  mining::build_value_domains(s.table, s.domains);
  mining::normalise_domains(s.domains);
  mining::order_gaps(s.attributes, s.domains);
  EXPECT_EQ(s.domains.normalised_values[0], (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(gap_indices(s.domains.gap_order[0]), (std::vector<int>{1, 2, 0, 3}));
}

// The gap sort takes a short cut through ranges of equal gaps; it must leave every gap where
// the plain quicksort (one partition after another, as below) leaves it.
TEST(ValueDomains, GapSortMatchesThePlainQuicksort) {
  const auto plain_sort = [](std::vector<mining::GapRecord>& gaps, int lo, int hi) {
    std::vector<std::pair<int, int>> pending{{lo, hi}};
    while (!pending.empty()) {
      // The order in which pending ranges are taken does not affect the result, because they never
      // overlap.
      auto [low, high] = pending.back();
      pending.pop_back();
      while (low < high) {
        std::swap(gaps[low], gaps[(low + high) / 2]);
        const double pivot = gaps[low].gap;
        int last = low;
        // Throughout the loop, low + 1 to last hold gaps below the pivot and those after last, up
        // to i, do not. Equal gaps therefore stay on the right, and a range of equal gaps loses
        // just one element per pass.
        for (int i = low + 1; i <= high; ++i) {
          if (gaps[i].gap < pivot) std::swap(gaps[++last], gaps[i]);
        }
        std::swap(gaps[low], gaps[last]);
        // This range may be empty or hold one element; the inner loop's test then skips it.
        pending.emplace_back(low, last - 1);
        low = last + 1;
      }
    }
  };
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    const int n = 1 + static_cast<int>(random() % 60);
    const int kinds = 1 + static_cast<int>(random() % 4);  // few kinds: long equal runs
    std::vector<mining::GapRecord> gaps(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      gaps[i] = {static_cast<double>(random() % kinds) * 0.25, i};
      // Every comparison with NaN is false, so a NaN gap is never moved left, and a NaN pivot
      // stays at the front of its range. The result need not be ascending, but both sorts must
      // still agree on it.
      if (random() % 50 == 0) gaps[i].gap = std::nan("");
    }
    std::vector<mining::GapRecord> expected = gaps;
    plain_sort(expected, 0, n - 1);
    mining::sort_gaps(gaps, 0, n - 1);
    // Comparing the gaps themselves would fail on NaN, which is unequal to itself, and would miss
    // swapped equal gaps.
    ASSERT_EQ(gap_indices(gaps), gap_indices(expected)) << "round " << round;
  }
}

TEST(ValueDomains, QuicksortOrdersMixedGaps) {
  std::vector<mining::GapRecord> gaps{{0.3, 0}, {0.1, 1}, {0.3, 2}, {0.2, 3}, {0.1, 4}, {0.05, 5}};
  mining::sort_gaps(gaps, 0, 5);
  for (std::size_t i = 1; i < gaps.size(); ++i) EXPECT_LE(gaps[i - 1].gap, gaps[i].gap);
  // Worked by hand: the first partition pivots on index 2 and leaves index 0 last.
  EXPECT_EQ(gap_indices(gaps), (std::vector<int>{5, 1, 4, 3, 2, 0}));
}

// Column 0 has a single value, so its span is zero and normalising gives NaN. Only column 3 is not
// categorical, and its three values leave two gaps.
TEST(ValueDomains, ConstantColumnAndCategoricalAttributes) {
  Domains s = dense_table({{7, 1, 5, 1}, {7, 2, 6, 2}, {7, 3, 7, 3}}, {0, 1, 2});
  mining::build_value_domains(s.table, s.domains);
  mining::normalise_domains(s.domains);
  mining::order_gaps(s.attributes, s.domains);
  const auto& d = s.domains;
  EXPECT_EQ(d.distinct_count[0], 1);
  EXPECT_EQ(d.value_groups[0][0].rows, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(std::isnan(d.normalised_values[0][0]));
  for (int a = 0; a < 3; ++a) EXPECT_TRUE(d.gap_order[a].empty()) << a;
  EXPECT_EQ(d.gap_order[3].size(), 2u);
}

TEST(ValueDomains, GroupsPartitionTheRows) {
  std::vector<std::vector<double>> rows;
  unsigned seed = 12345;
  for (int r = 0; r < 200; ++r) {
    seed = seed * 1103515245u + 12345u;
    rows.push_back({static_cast<double>((seed >> 16) % 13), static_cast<double>(r % 7) * 0.5});
  }
  Domains s = dense_table(rows);
  mining::build_value_domains(s.table, s.domains);
  for (int a = 0; a < 2; ++a) {
    // Counts how often each row turns up in the groups of one column; exactly 1 everywhere means
    // none is lost or repeated.
    std::vector<int> seen(200, 0);
    const auto& values = s.domains.distinct_values[a];
    for (std::size_t k = 1; k < values.size(); ++k) EXPECT_LT(values[k - 1], values[k]);
    for (std::size_t k = 0; k < values.size(); ++k) {
      const auto& group = s.domains.value_groups[a][k];
      for (std::size_t i = 0; i < group.rows.size(); ++i) {
        if (i > 0) {
          EXPECT_LT(group.rows[i - 1], group.rows[i]);
        }
        EXPECT_EQ(rows[group.rows[i]][a], values[k]);
        ++seen[group.rows[i]];
      }
    }
    for (int r = 0; r < 200; ++r) EXPECT_EQ(seen[r], 1);
  }
}

namespace {

// The plain way: sort (value, row) pairs and cut the runs of equal values; a run takes the
// value of its lowest row.
void plain_value_domains(const mining::Table& t, mining::ValueDomains& d) {
  d.distinct_count.assign(t.attribute_count, 0);
  d.distinct_values.assign(t.attribute_count, {});
  d.value_groups.assign(t.attribute_count, {});
  d.row_value.assign(t.attribute_count, std::vector<int>(t.row_count, 0));
  std::vector<std::pair<double, int>> column(t.row_count);
  for (int a = 0; a < t.attribute_count; ++a) {
    for (int r = 0; r < t.row_count; ++r) column[r] = {t.rows[r][a], r};
    // The row number breaks ties, so rows ascend within a run although std::sort is not stable.
    // Both zeros compare equal and share a run, whose value keeps the sign found in its lowest
    // row. Columns must hold no NaN, which would break the strict ordering std::sort requires.
    std::sort(column.begin(), column.end(), [](const auto& p, const auto& q) {
      if (p.first < q.first) return true;
      if (q.first < p.first) return false;
      return p.second < q.second;
    });
    int start = 0;
    while (start < t.row_count) {
      int end = start + 1;
      while (end < t.row_count && column[end].first == column[start].first) ++end;
      mining::ValueGroup group;
      group.value = column[start].first;
      group.row_count = end - start;
      // Taken before the value is appended, so the current size is the position the value is about
      // to get.
      const int index = static_cast<int>(d.distinct_values[a].size());
      for (int k = start; k < end; ++k) {
        group.rows.push_back(column[k].second);
        d.row_value[a][column[k].second] = index;
      }
      d.distinct_values[a].push_back(group.value);
      d.value_groups[a].push_back(std::move(group));
      start = end;
    }
    d.distinct_count[a] = static_cast<int>(d.distinct_values[a].size());
  }
}

// Tells 0.0 from -0.0, which == treats as equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Columns of more distinct values than the hashed road takes, and of just as many, give the
// plain build's domains too.
TEST(ValueDomains, ManyDistinctValuesMatchThePlainBuild) {
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < 3000; ++r) {
    rows.push_back({r * 0.37, (r % 1500) * 0.25 - 7, (r % 1024) * 0.5, (r % 1025) * -0.5,
                    r % 3 == 0 ? -0.0 : (r % 3) * 0.125});
  }
  Domains s = dense_table(rows);
  mining::ValueDomains plain;
  mining::build_value_domains(s.table, s.domains);
  plain_value_domains(s.table, plain);
  // The row number modulo 1024 and modulo 1025 puts two columns one distinct value apart, on
  // either side of a limit.
  EXPECT_EQ(s.domains.distinct_count, (std::vector<int>{3000, 1500, 1024, 1025, 3}));
  EXPECT_EQ(s.domains.distinct_values, plain.distinct_values);
  EXPECT_EQ(s.domains.row_value, plain.row_value);
  // Needed besides the vector comparison above, which would accept a zero of either sign.
  EXPECT_TRUE(std::signbit(s.domains.distinct_values[4][0]));  // the first row's zero
  for (int a = 0; a < 5; ++a) {
    for (int k = 0; k < plain.distinct_count[a]; ++k) {
      EXPECT_EQ(s.domains.value_groups[a][k].rows, plain.value_groups[a][k].rows) << a << k;
    }
  }
}

// Seeded tables whose columns take every road of the fast build (whole values in a narrow
// span, whole values spread wide, halves, both zeros, one row, one value) give the plain
// build's domains, both zeros' sign included, at every thread count (the first rounds are
// large enough to be built on several threads).
TEST(ValueDomains, FastBuildMatchesThePlainOne) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 60; ++round) {
    // Rounds 0 to 3 are the large ones and, through 1 + round % 4 below, run with 1, 2, 3 and 4
    // threads in turn.
    const int rows = round < 4 ? 20000 : std::uniform_int_distribution<int>(1, 400)(rng);
    const int distinct = std::uniform_int_distribution<int>(1, 60)(rng);
    testing_support::RandomTable random =
        testing_support::random_table(rng, rows, 4, distinct, 3, round % 2 == 0);
    for (auto& row : random.rows) row.push_back(row[0] * 1e6);  // whole, spread wide
    Domains s = dense_table(random.rows);
    mining::ValueDomains plain;
    mining::build_value_domains(s.table, s.domains, 1 + round % 4);
    plain_value_domains(s.table, plain);
    const mining::ValueDomains& fast = s.domains;
    // Stops the test on a mismatch, since the loops below index the fast result by the plain one's
    // counts.
    ASSERT_EQ(fast.distinct_count, plain.distinct_count) << round;
    ASSERT_EQ(fast.row_value, plain.row_value) << round;
    for (int a = 0; a < s.table.attribute_count; ++a) {
      for (int k = 0; k < plain.distinct_count[a]; ++k) {
        const mining::ValueGroup& f = fast.value_groups[a][k];
        const mining::ValueGroup& p = plain.value_groups[a][k];
        EXPECT_TRUE(same_bits(fast.distinct_values[a][k], plain.distinct_values[a][k]))
            << round << " " << a << " " << k;
        EXPECT_TRUE(same_bits(f.value, p.value)) << round << " " << a << " " << k;
        EXPECT_EQ(f.row_count, p.row_count);
        EXPECT_EQ(f.rows, p.rows);
      }
    }
  }
}

// Here a row lists attribute numbers, not values, so the table is filled by hand: dense_table
// would take a width of 3 from the first row instead of 6. Group 1 holds the rows where the
// attribute is present, group 0 counts the others.
TEST(ValueDomains, TransactionFormListsPresentRowsAndCountsAbsentOnes) {
  Domains s;
  s.table.row_count = 3;
  s.table.attribute_count = 6;
  s.table.rows = {{2, 2, 5}, {0}, {1, 5}};
  mining::build_transaction_domains(s.table, s.domains);
  const auto& d = s.domains;
  EXPECT_EQ(d.distinct_values[5], (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(d.value_groups[5][1].rows, (std::vector<int>{0, 2}));
  EXPECT_EQ(d.value_groups[5][0].row_count, 1);
  // Row 0 lists attribute 2 twice but is entered once, leaving two absent rows.
  EXPECT_EQ(d.value_groups[2][1].rows, (std::vector<int>{0}));
  EXPECT_EQ(d.value_groups[2][0].row_count, 2);
  // The 0 listed in row 1 does not count as presence, so attribute 0 is absent from all three
  // rows.
  EXPECT_EQ(d.value_groups[0][1].row_count, 0);
  EXPECT_EQ(d.value_groups[0][0].row_count, 3);
  EXPECT_TRUE(d.absent_rows_implicit);
}
