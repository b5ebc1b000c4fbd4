#include "pairsift/pairwise_mi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/row_lists.h"

#include "pairsift/html_report.h"
#include "pairsift/run.h"
#include "pairsift/sift_context.h"
#include "sift_support.h"
#include "test_support.h"

using sift_support::sift_search;

namespace {

// The pairwise step done the plain way: every left attribute number against every right
// one, pairs with an attribute present in no row skipped (0.0), the mean over all of them
// and the squared deviations summed pair by pair in that order.
struct PlainPairwise {
  std::string console;
  double mean = 0.0;
  double sd = 0.0;
  double max = 0.0;
  std::vector<int> index;                  // per number: its place among the present, or -1
  std::vector<std::vector<double>> value;  // [index of x][index of y]

  double at(int x, int y) const {
    return index[x] >= 0 && index[y] >= 0 ? value[index[x]][index[y]] : 0.0;
  }
};

PlainPairwise plain_pairwise(const sift_support::Rows& rows, int n) {
  int attributes = 1;
  for (const std::vector<int>& row : rows) {
    if (!row.empty()) attributes = std::max(attributes, row.back() + 1);
  }
  std::vector<std::vector<int>> present(attributes);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int a : rows[r]) present[a].push_back(r);
  }
  const int count = static_cast<int>(rows.size());
  PlainPairwise out;
  out.index.assign(attributes, -1);
  int present_count = 0;
  for (int a = 0; a < attributes; ++a) {
    if (!present[a].empty()) out.index[a] = present_count++;
  }
  out.value.assign(present_count, std::vector<double>(present_count, 0.0));
  std::ostringstream console;
  double sum = 0.0;
  for (int x = 0; x < n; ++x) {
    console << "x:" << x << "\n";
    for (int y = n; y < attributes; ++y) {
      if (present[x].empty() || present[y].empty()) continue;
      const double v = pairsift::pairwise_value(
          mining::count_common(present[x], present[y]), count,
          static_cast<int>(present[x].size()), static_cast<int>(present[y].size()));
      out.value[out.index[x]][out.index[y]] = v;
      sum += v;
      if (out.max < v) out.max = v;
    }
  }
  const double pairs = static_cast<double>(static_cast<long long>(n) * (attributes - n));
  out.mean = sum / pairs;
  console << "avgPairwiseMi:" << out.mean << "\n";
  double squares = 0.0;
  for (int x = 0; x < n; ++x) {
    for (int y = n; y < attributes; ++y) {
      const double d = out.at(x, y) - out.mean;
      squares += d * d;
    }
  }
  out.sd = std::sqrt(squares / pairs);
  console << "standard deviation: " << out.sd << "\n";
  out.console = console.str();
  return out;
}

// Row x of the table with every column, 0.0 where no value is kept.
std::vector<double> full_row(const pairsift::PairwiseTable& table, int x) {
  std::vector<double> row(table.right_count());
  for (int j = 0; j < table.right_count(); ++j) row[j] = table.value(x, j);
  return row;
}

}  // namespace

TEST(PairwiseMi, FourRowExample) {
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search({{0, 2}, {0, 2}, {1}, {1, 2}}, 1, console, errors);
  pairsift::set_up_search(s);
  const double v = 0.5 * (std::log(8.0 / 6.0) / std::log(2.0));  // c = 2, N = 4, 2 and 3 rows
  EXPECT_EQ(pairsift::plain_joint_count(pairsift::problem_of(s), 0, 2), 2);
  // Columns: attributes 1, 2.
  EXPECT_EQ(full_row(s.sift.pairwise_mi, 0), (std::vector<double>{0.0, v}));
  EXPECT_EQ(s.sift.pairwise_max, v);
  EXPECT_EQ(s.sift.starting_joint_rows, std::vector<int>{2});
  // Mean and deviation over the two pairs: v / 2 and sqrt(((v/2)^2 + (v/2)^2) / 2) = v / 2.
  EXPECT_EQ(console.str(),
            "calculate pairwise mi\nx:0\navgPairwiseMi:0.103759\n"
            "standard deviation: 0.103759\n");
}

TEST(PairwiseMi, PairsWithAnAbsentAttributeCountOnlyInTheNumberOfPairs) {
  std::ostringstream console;
  std::ostringstream errors;
  // Attributes 1 and 2 occur in no row; only (0, 3) is evaluated: c = 1, both in 2 of 4 rows,
  // value 0.25 * log2(1) = 0. Then attribute 0 occurs in every row of a second table:
  // its pairs are evaluated and are 0 too (log 1), while (1, 2) stays skipped.
  pairsift::SiftContext s = sift_search({{0, 3}, {0}, {3}, {}}, 1, console, errors);
  pairsift::set_up_search(s);
  // Column: attribute 3 alone.
  EXPECT_EQ(full_row(s.sift.pairwise_mi, 0), (std::vector<double>{0.0}));
  EXPECT_EQ(console.str(),
            "calculate pairwise mi\nx:0\navgPairwiseMi:0\nstandard deviation: 0\n");

  // Negative values only: the maximum stays 0.0. (0, 1): c = 1 of 5 rows, each in 3.
  std::ostringstream console2;
  pairsift::SiftContext t = sift_search({{0, 1}, {0}, {0}, {1}, {1}}, 1, console2, errors);
  pairsift::set_up_search(t);
  EXPECT_EQ(t.sift.pairwise_mi.value(0, 0), 0.2 * (std::log(5.0 / 9.0) / std::log(2.0)));
  EXPECT_EQ(t.sift.pairwise_max, 0.0);
  EXPECT_TRUE(t.sift.starting_joint_rows.empty());
}

TEST(PairwiseMi, NoPairsGiveNotANumberAndNoMaximumCell) {
  for (int n : {0, 3}) {
    SCOPED_TRACE(n);
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_search({{0, 2}, {1}}, n, console, errors);
    pairsift::set_up_search(s);
    EXPECT_TRUE(std::isnan(s.sift.pairwise_mean));
    EXPECT_TRUE(std::isnan(s.sift.pairwise_sd));
    const std::string x_lines = n == 0 ? "" : "x:0\nx:1\nx:2\n";
    EXPECT_EQ(console.str(), "calculate pairwise mi\n" + x_lines +
                                 "avgPairwiseMi:-nan\nstandard deviation: -nan\n");
  }
}

TEST(PairwiseMi, RowCountsMatchThePlainMergeIntersections) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int attributes = 2 + static_cast<int>(rng() % 40);
    const int rows = 1 + static_cast<int>(rng() % 300);
    const double density = (1 + rng() % 9) / 10.0;
    const sift_support::Rows data = sift_support::random_rows(rng, rows, attributes, density);
    const int n = static_cast<int>(rng() % (attributes + 1));
    std::ostringstream fast_console;
    std::ostringstream plain_console;
    std::ostringstream errors;
    pairsift::SiftContext fast = sift_search(data, n, fast_console, errors);
    pairsift::SiftContext plain = sift_search(data, n, plain_console, errors);
    plain.sift.plain_counts = true;
    // The fast counts kept as sorted rows, the plain ones as full rows.
    fast.sift.pairwise_form = pairsift::PairwiseForm::kSparse;
    plain.sift.pairwise_form = pairsift::PairwiseForm::kFull;
    pairsift::set_up_search(fast);
    pairsift::set_up_search(plain);
    ASSERT_TRUE(fast.sift.pairwise_mi.same_values(plain.sift.pairwise_mi)) << "round " << round;
    ASSERT_EQ(fast.sift.starting_joint_rows, plain.sift.starting_joint_rows);
    ASSERT_EQ(fast_console.str(), plain_console.str());
  }
}

// Tables large enough to be counted on several threads (one of more left attributes than a
// block holds) give the one-thread step's values, joint rows, text and sums, bit for bit.
TEST(PairwiseMi, CountingOnThreadsGivesTheOneThreadStep) {
  std::mt19937 rng(91);
  struct Shape {
    int rows;
    int attributes;
    double density;
    int n;
  };
  for (const Shape shape : {Shape{4000, 600, 0.15, 300}, Shape{4000, 80, 0.9, 40}}) {
    const sift_support::Rows data =
        sift_support::random_rows(rng, shape.rows, shape.attributes, shape.density);
    std::ostringstream one_console;
    std::ostringstream errors;
    pairsift::SiftContext one = sift_search(data, shape.n, one_console, errors);
    pairsift::set_up_search(one, 1);
    for (const int threads : {2, 5}) {
      SCOPED_TRACE(std::to_string(shape.attributes) + " attributes, " + std::to_string(threads) +
                   " threads");
      std::ostringstream console;
      pairsift::SiftContext many = sift_search(data, shape.n, console, errors);
      pairsift::set_up_search(many, threads);
      EXPECT_TRUE(many.sift.pairwise_mi.same_values(one.sift.pairwise_mi));
      EXPECT_EQ(many.sift.starting_joint_rows, one.sift.starting_joint_rows);
      EXPECT_EQ(console.str(), one_console.str());
      EXPECT_EQ(std::memcmp(&many.sift.pairwise_mean, &one.sift.pairwise_mean, sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(&many.sift.pairwise_sd, &one.sift.pairwise_sd, sizeof(double)), 0);
      EXPECT_EQ(many.sift.pairwise_max, one.sift.pairwise_max);
    }
  }
}

// Sparse numbering: the fast step holds only present attributes and the pairs that share a
// row, and adds the equal terms of the other pairs in runs, yet its console text, mean,
// deviation (bit for bit: the same sum in the same order) and values must be the plain
// step's, with the table kept as sorted rows and as full rows alike.
TEST(PairwiseMi, SparseNumbersGiveThePlainStepsTextAndSums) {
  std::mt19937 rng(23);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int attributes = 2 + static_cast<int>(rng() % 30);
    const int rows = 1 + static_cast<int>(rng() % 200);
    const double density = (1 + rng() % 9) / 10.0;
    const sift_support::Rows data = sift_support::spread_numbers(
        rng, sift_support::random_rows(rng, rows, attributes, density), attributes,
        round % 4 == 0 ? 1000 : 40);
    const int largest = data.back().back();
    // n from 0 up to the attribute count, often between two present attributes.
    const int n = static_cast<int>(rng() % (largest + 2));
    const PlainPairwise plain = plain_pairwise(data, n);
    for (const pairsift::PairwiseForm form :
         {pairsift::PairwiseForm::kSparse, pairsift::PairwiseForm::kFull}) {
      SCOPED_TRACE(form == pairsift::PairwiseForm::kSparse ? "sorted rows" : "full rows");
      std::ostringstream console;
      std::ostringstream errors;
      pairsift::SiftContext s = sift_search(data, n, console, errors);
      s.sift.pairwise_form = form;
      pairsift::set_up_search(s);
      ASSERT_EQ(console.str(), "calculate pairwise mi\n" + plain.console);
      EXPECT_EQ(std::isnan(s.sift.pairwise_mean), std::isnan(plain.mean));
      if (!std::isnan(plain.mean)) {
        ASSERT_EQ(s.sift.pairwise_mean, plain.mean);
        ASSERT_EQ(s.sift.pairwise_sd, plain.sd);
      }
      ASSERT_EQ(s.sift.pairwise_max, plain.max);
      const pairsift::AttributeIds& ids = s.ids;
      for (int x = 0; x < ids.left_ids; ++x) {
        for (int y = ids.left_ids; y < ids.id_count(); ++y) {
          ASSERT_EQ(s.sift.pairwise_mi.value(x, y - ids.left_ids),
                    plain.at(ids.numbers[x], ids.numbers[y]));
        }
      }
    }
  }
}

// Large attribute numbers make no work: two present attributes with a left side of a
// million numbers write their million "x:" lines, and each of the eight trillion skipped
// pairs counts in the mean and the deviation, without a step per pair.
TEST(PairwiseMi, HugeNumbersCostOnlyTheirLines) {
  std::ostringstream console;
  std::ostringstream errors;
  // Rows 0 and 1 hold 3 and 9000000; row 2 holds 3 alone: the one present pair has c = 1,
  // N = 3, counts 2 and 1, value (1/3) log2(3/2).
  pairsift::SiftContext s = sift_search({{3, 9000000}, {3}, {}}, 1000000, console, errors);
  pairsift::set_up_search(s);
  EXPECT_EQ(s.ids.id_count(), 2);
  const double v = (1.0 / 3) * (std::log(3.0 / 2.0) / std::log(2.0));
  EXPECT_EQ(full_row(s.sift.pairwise_mi, 0), std::vector<double>{v});
  const double pairs = 1000000.0 * 8000001.0;
  EXPECT_EQ(s.sift.pairwise_mean, v / pairs);
  const std::string text = console.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000000 + 3);
  EXPECT_NE(text.find("\nx:999999\navgPairwiseMi:"), std::string::npos);
  // Nearly every term is mean^2 and one is (v - mean)^2, about v^2: the sum lies between.
  const double squares = s.sift.pairwise_sd * s.sift.pairwise_sd * pairs;
  EXPECT_GT(squares, v * v * 0.999);
  EXPECT_LT(squares, v * v * 1.001);
}

// Each form answers every lookup and lists its rows in ascending columns; the chosen form is
// full rows for a small table or one where most pairs share a row, sorted rows otherwise.
TEST(PairwiseTable, FormsAgreeOnEveryValue) {
  using pairsift::PairwiseForm;
  const int wide = 1000;  // 600 x 1000 cells: above the size always kept full
  std::vector<std::vector<double>> sparse_rows(600, std::vector<double>(wide, 0.0));
  sparse_rows[0][999] = -0.25;
  sparse_rows[3][0] = 0.5;
  sparse_rows[3][7] = 1.5;
  sparse_rows[599][500] = 2.0;
  std::vector<std::vector<double>> dense_rows(600, std::vector<double>(wide, 0.125));
  dense_rows[1][2] = 0.0;
  const struct {
    const char* name;
    const std::vector<std::vector<double>>* rows;
    PairwiseForm form;
    bool full;
  } cases[] = {
      {"few pairs, chosen", &sparse_rows, PairwiseForm::kChosen, false},
      {"few pairs, full", &sparse_rows, PairwiseForm::kFull, true},
      {"most pairs, chosen", &dense_rows, PairwiseForm::kChosen, true},
      {"most pairs, sorted", &dense_rows, PairwiseForm::kSparse, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pairsift::PairwiseTable table;
    table.reset(600, wide);
    for (const std::vector<double>& row : *c.rows) {
      for (int j = 0; j < wide; ++j) {
        if (row[j] != 0.0) table.add(j, row[j]);
      }
      table.end_row();
    }
    table.finish(c.form);
    EXPECT_EQ(table.full(), c.full);
    for (int x = 0; x < 600; ++x) {
      const pairsift::PairwiseRow row = table.row(x);
      std::vector<double> listed(wide, 0.0);
      for (int k = 0; k < row.size; ++k) {
        ASSERT_TRUE(k == 0 || row.column(k - 1) < row.column(k));
        listed[row.column(k)] = row.values[k];
      }
      ASSERT_EQ(listed, (*c.rows)[x]) << "row " << x;
      for (int j = 0; j < wide; ++j) ASSERT_EQ(table.value(x, j), (*c.rows)[x][j]);
    }
  }
  const pairsift::PairwiseTable sorted = pairsift::PairwiseTable::from_rows(sparse_rows);
  EXPECT_EQ(sorted.entries(), 4U);
  std::vector<std::vector<double>> other = sparse_rows;
  other[3][8] = 1e-300;
  EXPECT_FALSE(sorted.same_values(pairsift::PairwiseTable::from_rows(other)));
}

// A whole run reads the pairwise values for its starting pairs, the pair tests of pruning
// 2 and 3 and the heat map: kept as sorted rows, on one thread and on three, it writes what
// it writes with full rows.
TEST(PairwiseTable, SortedRowsRunAsFullRows) {
  std::mt19937 rng(41);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int attributes = 4 + static_cast<int>(rng() % 24);
    const sift_support::Rows data = sift_support::random_rows(
        rng, 20 + static_cast<int>(rng() % 150), attributes, (1 + rng() % 5) / 10.0);
    const int n = 1 + static_cast<int>(rng() % (attributes - 1));
    const std::vector<bool> pruning{false, round % 2 == 0, round % 3 != 0, round % 4 == 1};
    const auto run = [&](pairsift::PairwiseForm form, int threads) {
      testing_support::TempDir dir;
      testing_support::WorkingDirectory here(dir.path());
      std::ostringstream console;
      std::ostringstream errors;
      pairsift::SiftContext s = sift_search(data, n, console, errors, 15, pruning, 2, 1);
      s.sift.pairwise_form = form;
      pairsift::run_search(s, threads);
      std::string out = console.str() + errors.str() +
                        pairsift::pairwise_chart(&s, mining::AttributeNames{});
      for (const char* name : {"out.txt", "out.txtmerge.txt", "mi.txt"}) {
        out += testing_support::read_file(dir.file(name));
      }
      return out;
    };
    const std::string reference = run(pairsift::PairwiseForm::kFull, 1);
    ASSERT_EQ(run(pairsift::PairwiseForm::kSparse, 1), reference);
    ASSERT_EQ(run(pairsift::PairwiseForm::kSparse, 3), reference);
  }
}
