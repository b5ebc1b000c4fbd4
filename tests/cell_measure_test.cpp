/*
 * Tests how a saved X and Y pair is scored for the cell each row falls in, and how the results are
 * stored. The helpers form row sets by scanning the whole table and turn their weights into
 * probabilities, which gives an independent value for chain_sum to match exactly. Further tests
 * cover the measures derived from cell weights, the progress marks of measure_rows under both
 * strategies, and the re-offering of a record the result list already holds. The contexts are
 * prepared in a fixed order: search set up, pair set, intervals reset, interval rows built.
 */
#include "pairmerge/cell_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/row_lists.h"
#include "pairmerge/cell_measure_by_cell.h"
#include "pairmerge/cell_measure_plain.h"
#include "pairmerge/cell_offer.h"
#include "pairmerge/interval_merging.h"
#include "pairmerge/interval_rows.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "test_support.h"

namespace {

// A context with the pair X = x, Y = y saved, every value its own interval, row lists built.
pairmerge::MergeContext measured_pair(const std::vector<std::vector<double>>& rows,
                                      const std::vector<int>& weights,
                                      const std::vector<int>& right, const std::vector<int>& x,
                                      const std::vector<int>& y) {
  pairmerge::MergeContext s = testing_support::dense_search(rows, weights, right, {}, 50);
  pairmerge::set_up_search(s);
  testing_support::set_pair(s, x, y);
  pairmerge::reset_intervals(s.problem, s.worker);
  pairmerge::build_interval_rows(s.problem, s.worker);
  return s;
}

// Rows whose value on each listed attribute equals row r's.
std::vector<int> agreeing(const pairmerge::MergeContext& s, int r,
                          const std::vector<int>& attributes) {
  // Row r agrees with itself, so the result is not empty for the rows used here; an empty
  // attribute list would return the whole table.
  std::vector<int> rows;
  for (int q = 0; q < s.problem.table.row_count; ++q) {
    bool same = true;
    for (int a : attributes)
      same = same && s.problem.table.rows[q][a] == s.problem.table.rows[r][a];
    if (same) rows.push_back(q);
  }
  return rows;
}

// Share of the total weight. With kWeights, which add up to 15, rows 0 and 1 weigh 1 + 2 and give
// 3 / 15 = 0.2. The cast keeps the division in floating point.
double p_of(const pairmerge::MergeContext& s, const std::vector<int>& rows) {
  return pairmerge::rows_weight(s.problem.table, rows) /
         static_cast<double>(s.problem.table.total_weight);
}

// Term of X prefix a and Y prefix b for row r, from row sets formed directly.
double term(const pairmerge::MergeContext& s, int r, const std::vector<int>& x,
            const std::vector<int>& y, int a, int b) {
  const std::vector<int> xs(x.begin(), x.begin() + a);
  const std::vector<int> ys(y.begin(), y.begin() + b);
  // Both a and b must be at least 1. The condition holds the prefixes without their last
  // attributes: for x = {0, 1}, y = {3, 4}, a = 2, b = 1 it is {0}, so cx is {0, 1}, cy is {0, 3}
  // and all is {0, 1, 3}.
  std::vector<int> condition(x.begin(), x.begin() + a - 1);
  condition.insert(condition.end(), y.begin(), y.begin() + b - 1);
  std::vector<int> cx = condition;
  cx.push_back(x[a - 1]);
  std::vector<int> cy = condition;
  cy.push_back(y[b - 1]);
  std::vector<int> all = cx;
  all.push_back(y[b - 1]);
  // With a = b = 1 nothing is conditioned on, so the term needs just the joint and the two single
  // probabilities.
  if (a == 1 && b == 1) {
    return pairmerge::first_chain_term(p_of(s, agreeing(s, r, all)), p_of(s, agreeing(s, r, cx)),
                                       p_of(s, agreeing(s, r, cy)));
  }
  return pairmerge::conditional_chain_term(
      p_of(s, agreeing(s, r, all)), p_of(s, agreeing(s, r, condition)), p_of(s, agreeing(s, r, cx)),
      p_of(s, agreeing(s, r, cy)));
}

// The chain tests take X from columns 0 to 2 and Y from columns 3 and 4. The weights are uneven so
// that counting rows instead of adding weights would show: row 5 alone has probability 4/15, not
// 1/8.
const std::vector<std::vector<double>> kRows{
    {0, 1, 0, 2, 1}, {0, 1, 1, 2, 0}, {1, 0, 1, 3, 1}, {1, 1, 1, 2, 1},
    {0, 0, 0, 3, 0}, {1, 1, 0, 2, 1}, {0, 1, 1, 3, 1}, {1, 0, 0, 2, 0}};
const std::vector<int> kWeights{1, 2, 3, 1, 1, 4, 2, 1};

}  // namespace

// The values fit p * log2(p / (px * py)): 0.5 * log2(0.5 / 0.25) = 0.5, and 0.25 * log2(1) = 0.
// With a joint probability of 0 that product would be NaN in floating point, and one NaN term
// would spoil the whole sum, so 0 is required.
TEST(ChainTerms, ZeroJointWeightGivesZeroNotNan) {
  EXPECT_EQ(pairmerge::first_chain_term(0.5, 0.5, 0.5), 0.5);
  EXPECT_EQ(pairmerge::first_chain_term(0.25, 0.5, 0.5), 0.0);
  EXPECT_EQ(pairmerge::first_chain_term(0.0, 0.5, 0.0), 0.0);
  EXPECT_EQ(pairmerge::conditional_chain_term(0.0, 0.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(pairmerge::conditional_chain_term(0.0, 0.5, 0.25, 0.0), 0.0);
}

TEST(ChainSum, TermsInChainOrderWithTheirMarkers) {
  struct Case {
    std::vector<int> x;
    std::vector<int> y;
    std::string markers;
  };
  // The term with a = b = 1 prints nothing. Otherwise a = 1 prints error1, b = 1 prints error2,
  // and both above 1 print error3. Three X and two Y attributes thus give error1 for a = 1, then
  // error2error3 for a = 2 and again for a = 3.
  const std::vector<Case> cases{
      {{0}, {3}, ""},
      {{0, 1}, {3}, "error2"},
      {{0}, {3, 4}, "error1"},
      {{0, 1}, {3, 4}, "error1error2error3"},
      {{0, 1, 2}, {3}, "error2error2"},
      {{0, 1, 2}, {3, 4}, "error1error2error3error2error3"},
  };
  for (const Case& c : cases) {
    pairmerge::MergeContext s = measured_pair(kRows, kWeights, {3, 4}, c.x, c.y);
    const int m = static_cast<int>(c.x.size());
    const int k = static_cast<int>(c.y.size());
    EXPECT_EQ(pairmerge::row_markers(m, k), c.markers);
    for (int r = 0; r < s.problem.table.row_count; ++r) {
      // A fresh stream for each row, so the comparison sees this row's markers alone; the sink
      // holds just a pointer and must be set again each time.
      std::ostringstream console;
      s.sink.console = &console;
      // The worker is shared by all rows, so its prefix is emptied before the cells are gathered
      // and given its single entry again before the sum starts.
      s.worker.cell.x_prefix_len = 0;
      pairmerge::gather_cells(s.problem, s.worker, r);
      s.worker.cell.x_prefix[0] = 0;
      s.worker.cell.x_prefix_len = 1;
      const double mi = pairmerge::chain_sum(s.problem, s.worker, *s.sink.console);
      EXPECT_EQ(console.str(), c.markers) << r;
      // The terms of each X prefix length in increasing Y length, then the longest X prefix
      // sum first: ((S_m + S_m-1) + ...) + S_1 with S_a = T(a,k) + (... + (T(a,1) + 0.0)).
      double expected = 0.0;
      for (int a = m; a >= 1; --a) {
        double sum = 0.0;
        for (int b = 1; b <= k; ++b) sum = term(s, r, c.x, c.y, a, b) + sum;
        expected = a == m ? sum : expected + sum;
      }
      // Exact equality is meant: floating-point addition depends on the order of the terms, so a
      // reordered chain_sum can fail here by one last bit.
      EXPECT_EQ(mi, expected) << "row " << r << " markers " << c.markers;
    }
  }
}

// Joint and total weights double together, as in 3/15 and 6/30, so each quotient rounds to the
// same double and the scores can be compared exactly.
TEST(ChainSum, DoublingEveryWeightLeavesEveryScoreUnchanged) {
  std::vector<int> doubled;
  for (int w : kWeights) doubled.push_back(2 * w);
  pairmerge::MergeContext once = measured_pair(kRows, kWeights, {3, 4}, {0, 1, 2}, {3, 4});
  pairmerge::MergeContext twice = measured_pair(kRows, doubled, {3, 4}, {0, 1, 2}, {3, 4});
  for (pairmerge::MergeContext* s : {&once, &twice}) {
    std::ostringstream console;
    s->sink.console = &console;
    pairmerge::measure_rows(s->problem, s->worker, s->sink);
  }
  // Stops here on a mismatch, so the loop does not index past the shorter list.
  ASSERT_EQ(once.sink.result_list.result_count, twice.sink.result_list.result_count);
  for (int i = 0; i < once.sink.result_list.result_count; ++i) {
    EXPECT_EQ(once.sink.result_list.results[i].mi, twice.sink.result_list.results[i].mi) << i;
    EXPECT_EQ(once.sink.result_list.results[i].p, twice.sink.result_list.results[i].p) << i;
  }
}

TEST(CellMeasures, QuotientsOfTheCellWeights) {
  mining::Measures m;
  m.current_mi = 0.2;
  // Arguments are joint, X, Y and total weight: p = 2/8, recall = 2/4, opposite recall = 2/3,
  // all-confidence = 2/max(4, 3), entropy = -0.25 * log2(0.25) = 0.5.
  pairmerge::set_cell_measures(m, 2, 4, 3, 8);
  EXPECT_EQ(m.current_p, 0.25);
  EXPECT_EQ(m.current_recall, 0.5);
  EXPECT_EQ(m.current_opp_recall, 2.0 / 3.0);
  EXPECT_EQ(m.current_allconf, 0.5);
  EXPECT_EQ(m.current_entropy, 0.5);
  EXPECT_EQ(m.current_ratio, 0.2 / 0.5);
  EXPECT_EQ(m.current_joint_weight, 2.0);
  EXPECT_EQ(m.current_x_weight, 4.0);
  EXPECT_EQ(m.current_y_weight, 3.0);
  // A cell of every row: entropy +0, so the ratio is 0.
  pairmerge::set_cell_measures(m, 8, 8, 8, 8);
  EXPECT_EQ(m.current_entropy, 0.0);
  // Negating 1 * log2(1) would leave -0.0, which the equality check above cannot see.
  EXPECT_FALSE(std::signbit(m.current_entropy));
  // current_mi is still 0.2 from above, so a plain division by the zero entropy would give
  // infinity.
  EXPECT_EQ(m.current_ratio, 0.0);
  // Rows of weight 0 only: every quotient 0.
  pairmerge::set_cell_measures(m, 0, 0, 0, 8);
  EXPECT_EQ(m.current_p, 0.0);
  EXPECT_EQ(m.current_recall, 0.0);
  EXPECT_EQ(m.current_opp_recall, 0.0);
  EXPECT_EQ(m.current_allconf, 0.0);
  EXPECT_EQ(m.current_entropy, 0.0);
  EXPECT_EQ(m.current_ratio, 0.0);
}

TEST(MeasureRows, RowMarksEveryThousandRowsOnOneLine) {
  std::vector<std::vector<double>> rows;
  // The remainders by 3 and by 2 pair up in six ways, hence six results from 2500 rows.
  for (int r = 0; r < 2500; ++r) rows.push_back({1.0 * (r % 3), 1.0 * (r % 2)});
  for (auto strategy : {pairmerge::CellStrategy::kPlain, pairmerge::CellStrategy::kByCell}) {
    pairmerge::MergeContext s = measured_pair(rows, std::vector<int>(2500, 1), {1}, {0}, {1});
    std::ostringstream console;
    s.sink.console = &console;
    pairmerge::measure_rows(s.problem, s.worker, s.sink, strategy);
    EXPECT_EQ(console.str(), "row:0\trow:1000\trow:2000\t");
    EXPECT_EQ(s.sink.result_list.result_count, 6);
  }
}

TEST(StoredTwin, MovesBehindItsEqualsOnlyWhenEveryFieldMatches) {
  mining::ResultList list;
  list.allocate(4, 1, 1);
  // Fills the list's candidate in place and returns the measures to go with it. As an argument it
  // is evaluated before offer_candidate runs, so the candidate is ready by then. current_p follows
  // low, so records with different bounds also differ in a measure.
  const auto offer = [&list](double low, double mi) {
    list.candidate.x_size = 1;
    list.candidate.y_size = 1;
    list.candidate.x_attrs[0] = 0;
    list.candidate.x_low[0] = low;
    list.candidate.x_high[0] = low;
    list.candidate.y_attrs[0] = 1;
    list.candidate.y_low[0] = 0;
    list.candidate.y_high[0] = 0;
    mining::Measures m;
    m.current_mi = mi;
    m.current_p = low;
    return m;
  };
  list.offer_candidate(offer(1, 0.5));
  list.offer_candidate(offer(2, 0.5));
  list.offer_candidate(offer(3, 0.4));
  mining::Measures m = offer(1, 0.5);
  ASSERT_TRUE(pairmerge::reoffer_stored_twin(list, m));
  // Stored order was 1, 2 with mi 0.5, then 3 with 0.4. Record 1 moves behind its equal 2 but
  // stays ahead of the lower score 3.
  EXPECT_EQ(list.results[0].x_low[0], 2);
  EXPECT_EQ(list.results[1].x_low[0], 1);
  EXPECT_EQ(list.results[2].x_low[0], 3);
  // -0.0 is another bound than 0.0, and a differing measure another record.
  m = offer(2, 0.5);
  // The two zeros are equal under ==, so this fails if bounds are compared that way. The next
  // offer call sets the bound back to 0.
  list.candidate.y_low[0] = -0.0;
  EXPECT_FALSE(pairmerge::reoffer_stored_twin(list, m));
  m = offer(2, 0.5);
  m.current_p = 7;
  EXPECT_FALSE(pairmerge::reoffer_stored_twin(list, m));
  m = offer(4, 0.5);
  EXPECT_FALSE(pairmerge::reoffer_stored_twin(list, m));
  // The three refused offers neither added a record nor changed the order.
  EXPECT_EQ(list.result_count, 3);
  EXPECT_EQ(list.results[0].x_low[0], 2);
}
