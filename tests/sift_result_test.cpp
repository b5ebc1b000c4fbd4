/*
 * Checks how a set pair and its row counts turn into a result record and its measures. The first
 * test offers one pair twice to the same list under different attribute numbers and reads the
 * front record back as report text. The second feeds joint, side and total row counts through the
 * measures and compares the doubles exactly, zero divisors included.
 */
#include "pairsift/sift_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/result_list.h"
#include "pairsift/sift_context.h"
#include "engine/reports.h"

TEST(SiftResult, OfferSortsEachSideAndBoundsEveryAttributeByPresence) {
  mining::ResultList list;
  list.allocate(5, 8, 8);
  pairsift::SetPair pair;
  pair.allocate(8, 8);
  // Stored out of order, 7 before 3, so the ascending report line below shows that the offer sorts
  // the side.
  pair.x_set[0] = 7;
  pair.x_set[1] = 3;
  pair.x_size = 2;
  pair.y_set[0] = 12;
  pair.y_size = 1;
  mining::Measures m;
  m.current_mi = 0.25;
  // Ids are attribute numbers when every number is present ...
  std::vector<int> numbers(13);
  for (int a = 0; a < 13; ++a) numbers[a] = a;
  pairsift::offer_result(list, pair, numbers, m);
  ASSERT_EQ(list.result_count, 1);
  std::ostringstream line;
  mining::write_report_line(line, list.results[0]);
  // Only the text before "mi:" is compared, so measures left unset in m cannot affect the result.
  EXPECT_EQ(line.str().substr(0, line.str().find("mi:")), "3:[1, 1] \t7:[1, 1] \t12:[1, 1] \t");

  // ... and the report names the numbers of the ids otherwise, in ascending order.
  for (int a = 0; a < 13; ++a) numbers[a] = 10 * a + (a == 12 ? 2000000000 - 120 : 5);
  // Higher than the first offer's 0.25, so the new record takes results[0] and the old one moves
  // down.
  m.current_mi = 0.5;
  pairsift::offer_result(list, pair, numbers, m);
  ASSERT_EQ(list.result_count, 2);
  std::ostringstream sparse;
  mining::write_report_line(sparse, list.results[0]);
  EXPECT_EQ(sparse.str().substr(0, sparse.str().find("mi:")),
            "35:[1, 1] \t75:[1, 1] \t2000000000:[1, 1] \t");
}

TEST(SiftResult, MeasuresFromRowCounts) {
  struct Case {
    const char* name;
    double mi;
    int joint, x, y, total;
    double p, recall, opp_recall, allconf, entropy, ratio;
  };
  // The entropy term -p log2 p at p = 2/8 is 0.5, which makes the ordinary ratio 0.3 / 0.5 = 0.6.
  const double quarter_entropy = 0.0 - 0.25 * ((std::log(0.25) / std::log(2.0)));
  const std::vector<Case> cases = {
      {"ordinary", 0.3, 2, 4, 5, 8, 0.25, 0.5, 0.4, 0.4, quarter_entropy,
       0.3 / quarter_entropy},
      // Every row holds the pair: p = 1 gives entropy +0 and a ratio of 0.0.
      {"all rows", 0.7, 4, 4, 4, 4, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0},
      // No rows at all: every quotient with a zero divisor is 0.0.
      {"no rows", 0.1, 0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mining::Measures m;
    m.current_mi = c.mi;
    pairsift::set_pair_measures(m, c.joint, c.x, c.y, c.total);
    EXPECT_EQ(m.current_p, c.p);
    EXPECT_EQ(m.current_recall, c.recall);
    EXPECT_EQ(m.current_opp_recall, c.opp_recall);
    EXPECT_EQ(m.current_allconf, c.allconf);
    EXPECT_EQ(m.current_entropy, c.entropy);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(m.current_entropy));
    EXPECT_EQ(m.current_ratio, c.ratio);
    EXPECT_EQ(m.current_mi, c.mi);
    EXPECT_EQ(m.current_joint_weight, c.joint);
    EXPECT_EQ(m.current_x_weight, c.x);
    EXPECT_EQ(m.current_y_weight, c.y);
  }
}
