#include "pairsift/pairwise_mi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pairsift/run.h"
#include "pairsift/sift_context.h"
#include "sift_support.h"

using sift_support::sift_search;

TEST(PairwiseMi, FourRowExample) {
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search({{0, 2}, {0, 2}, {1}, {1, 2}}, 1, console, errors);
  pairsift::set_up_search(s);
  const double v = 0.5 * (std::log(8.0 / 6.0) / std::log(2.0));  // c = 2, N = 4, 2 and 3 rows
  EXPECT_EQ(pairsift::plain_joint_count(pairsift::problem_of(s), 0, 2), 2);
  EXPECT_EQ(s.sift.pairwise_mi[0], (std::vector<double>{0.0, v}));  // columns: attributes 1, 2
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
  EXPECT_EQ(s.sift.pairwise_mi[0], (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(console.str(),
            "calculate pairwise mi\nx:0\navgPairwiseMi:0\nstandard deviation: 0\n");

  // Negative values only: the maximum stays 0.0. (0, 1): c = 1 of 5 rows, each in 3.
  std::ostringstream console2;
  pairsift::SiftContext t = sift_search({{0, 1}, {0}, {0}, {1}, {1}}, 1, console2, errors);
  pairsift::set_up_search(t);
  EXPECT_EQ(t.sift.pairwise_mi[0][0], 0.2 * (std::log(5.0 / 9.0) / std::log(2.0)));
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
    pairsift::set_up_search(fast);
    pairsift::set_up_search(plain);
    ASSERT_EQ(fast.sift.pairwise_mi, plain.sift.pairwise_mi) << "round " << round;
    ASSERT_EQ(fast.sift.starting_joint_rows, plain.sift.starting_joint_rows);
    ASSERT_EQ(fast_console.str(), plain_console.str());
  }
}
