// Contingency views: a hand-counted table, the cut of a long axis, and seeded searches whose
// best results' views are checked against plain per-row tallies of the measured intervals;
// their charts, which do not depend on the thread count.
#include "pairmerge/contingency_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "engine/result_list.h"
#include "engine/tsv_report.h"
#include "pairmerge/interval_merging.h"
#include "pairmerge/pair_outcome.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/run.h"
#include "html_structure.h"
#include "random_tables.h"
#include "test_support.h"

namespace {

using pairmerge::ContingencyView;

// Three categorical attributes (never coarsened): 0 and 1 on the X side, 2 on the Y side.
pairmerge::MergeContext fixed_problem() {
  // The weights add up to 13. The last row repeats the cell of the one before it, (3, 20) with 5,
  // and weighs 0, so it changes no count.
  pairmerge::MergeContext s = testing_support::dense_search(
      {{1, 10, 5}, {1, 10, 6}, {1, 20, 5}, {2, 10, 6}, {2, 20, 6}, {3, 20, 5}, {3, 20, 5}},
      {2, 1, 3, 4, 1, 2, 0}, {2}, {0, 1, 2});
  pairmerge::set_up_search(s);
  return s;
}

// A result of the pair X = {0, 1}, Y = {2} with the given bounds.
mining::ResultRecord fixed_result(double x0, double x1, double y) {
  mining::ResultRecord r;
  r.x_size = 2;
  r.y_size = 1;
  r.x_attrs = {0, 1};
  // Low and high are the same value, so each interval holds exactly one value. The weights and the
  // mi of the record are not filled in.
  r.x_low = r.x_high = {x0, x1};
  r.y_attrs = {2};
  r.y_low = r.y_high = {y};
  return r;
}

std::vector<double> matrix(const ContingencyView& v) { return v.weight; }

}  // namespace

TEST(ContingencyView, CountsEveryCellOfAFixedTable) {
  pairmerge::MergeContext s = fixed_problem();
  const ContingencyView v = pairmerge::contingency_view(
      s.problem, s.worker, fixed_result(1, 10, 5), 1, mining::AttributeNames({"a", "b", "c"}));
  EXPECT_EQ(v.x_side, "a=[1,1];b=[10,10]");
  EXPECT_EQ(v.y_side, "c=[5,5]");
  // (3, 10) holds no row, so it is no cell.
  EXPECT_EQ(v.x_labels, (std::vector<std::string>{"a=[1,1];b=[10,10]", "a=[1,1];b=[20,20]",
                                                  "a=[2,2];b=[10,10]", "a=[2,2];b=[20,20]",
                                                  "a=[3,3];b=[20,20]"}));
  EXPECT_EQ(v.y_labels, (std::vector<std::string>{"c=[5,5]", "c=[6,6]"}));
  // The weights lie X cell by X cell, with the Y cells side by side: X cell 2, (2, 10), with Y
  // cell 1, c = 6, is entry 2 * 2 + 1 = 5 and weighs 4.
  EXPECT_EQ(matrix(v), (std::vector<double>{2, 1, 3, 0, 0, 4, 0, 1, 2, 0}));
  EXPECT_EQ(v.own_x, 0);
  EXPECT_EQ(v.own_y, 0);
  EXPECT_EQ(v.at(v.own_x, v.own_y), 2);
  EXPECT_EQ(v.x_cells, 5);
  EXPECT_EQ(v.y_cells, 2);
  EXPECT_EQ(v.total_weight, 13);
  // Nothing is cut from either axis here, so the shown weight equals the total.
  EXPECT_EQ(v.shown_weight, 13);
}

TEST(ContingencyView, ALongAxisKeepsItsHeaviestCellsAndTheOwnCell) {
  pairmerge::MergeContext s = fixed_problem();
  // X cell weights: (1,10) 3, (1,20) 3, (2,10) 4, (2,20) 1, (3,20) 2.
  struct Case {
    double x0, x1, y;
    std::vector<std::string> x_labels;
    int own_x;
    std::vector<double> weight;
  };
  // Shown cells keep the order of the axis, not that of weight: in the first case (2, 10) weighs 4
  // but stands behind (1, 10) with 3, so its index is 1. In the second case (2, 20) with weight 1
  // pushes out (1, 10), and (2, 10) stays as the heaviest.
  const std::vector<Case> cases{
      // The own cell is among the two heaviest; on equal weight the earlier cell stays.
      {2, 10, 6, {"0=[1,1];1=[10,10]", "0=[2,2];1=[10,10]"}, 1, {2, 1, 0, 4}},
      // The lightest cell is the own one: it takes the second place.
      {2, 20, 6, {"0=[2,2];1=[10,10]", "0=[2,2];1=[20,20]"}, 1, {0, 4, 0, 1}},
  };
  for (const Case& c : cases) {
    // The last argument allows 2 cells on an axis; Y has just two and stays whole. With no names
    // given, the labels use the attribute numbers.
    const ContingencyView v = pairmerge::contingency_view(
        s.problem, s.worker, fixed_result(c.x0, c.x1, c.y), 3, mining::AttributeNames(), 2);
    EXPECT_EQ(v.rank, 3);
    EXPECT_EQ(v.x_labels, c.x_labels);
    EXPECT_EQ(v.y_labels, (std::vector<std::string>{"2=[5,5]", "2=[6,6]"}));
    EXPECT_EQ(v.own_x, c.own_x);
    EXPECT_EQ(v.own_y, 1);
    EXPECT_EQ(matrix(v), c.weight);
    // Counts the cells before the cut, so it stays 5 although two are shown.
    EXPECT_EQ(v.x_cells, 5);
    // The shown weight covers what the cut leaves: 2 + 1 + 0 + 4 = 7 in the first case, 0 + 4 + 0
    // + 1 = 5 in the second.
    double sum = 0;
    for (double w : v.weight) sum += w;
    EXPECT_EQ(v.shown_weight, sum);
  }
}

namespace {

// The plain way: the measured intervals read off the interval state after a fully rescored
// balancing, and every row's X and Y labels and weight tallied one by one.
struct PlainTally {
  // Keyed by X label, then Y label. A pair of labels that no row has gets no entry, while one
  // whose rows all weigh 0 has an entry of 0.
  std::map<std::pair<std::string, std::string>, long long> joint;
  std::map<std::string, long long> x;
  std::map<std::string, long long> y;
  // Indexed by row number, so a row's label can be compared with the own cell's label later.
  std::vector<std::string> x_of_row;
  std::vector<std::string> y_of_row;
};

// Builds the label of the cell that row r falls into. It is compared with the view's labels as
// text, so the separators, brackets and number format must match theirs exactly.
std::string plain_label(const pairmerge::MergeProblem& problem, const pairmerge::MergeWorker& w,
                        const std::vector<int>& set, int r) {
  std::string label;
  // set[0] holds the number of attributes; the attributes themselves start at index 1.
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    int head = problem.domains.row_value[a][r];
    while (w.intervals.absorbed[a][head] != 0) --head;
    int last = head;
    while (w.intervals.next_in_interval[a][last] > 0) last = w.intervals.next_in_interval[a][last];
    if (i > 1) label += ";";
    label += std::to_string(a) + "=[" +
             mining::shortest_number(problem.domains.distinct_values[a][head]) + "," +
             mining::shortest_number(problem.domains.distinct_values[a][last]) + "]";
  }
  return label;
}

// Evaluates the pair again in a worker of its own, so the tally does not rest on the interval
// state that the view was made from.
PlainTally plain_tally(const pairmerge::MergeProblem& problem, const mining::ResultRecord& result) {
  pairmerge::MergeWorker w;
  w.allocate(problem);
  w.pair.assign(result.x_attrs, result.x_size, result.y_attrs, result.y_size);
  pairmerge::PairOutcome out;
  // Has to come before the labels are read, because it leaves the measured intervals in w; the
  // outcome in out is not used.
  pairmerge::evaluate_pair(problem, w, out, {pairmerge::CellStrategy::kPlain, true});
  PlainTally t;
  for (int r = 0; r < problem.table.row_count; ++r) {
    const std::string xl = plain_label(problem, w, w.pair.x, r);
    const std::string yl = plain_label(problem, w, w.pair.y, r);
    const long long weight = problem.table.weights[r];
    // A new entry starts at 0, so a row of weight 0 still creates its cell. The sizes of the x and
    // y maps therefore count such cells too.
    t.joint[{xl, yl}] += weight;
    t.x[xl] += weight;
    t.y[yl] += weight;
    t.x_of_row.push_back(xl);
    t.y_of_row.push_back(yl);
  }
  return t;
}

// Both bounds belong to the interval, and the raw values of the row are compared, not value
// indexes or labels.
bool inside(std::span<const double> row, const std::vector<int>& attrs,
            const std::vector<double>& low, const std::vector<double>& high, int size) {
  for (int i = 0; i < size; ++i) {
    if (row[attrs[i]] < low[i] || row[attrs[i]] > high[i]) return false;
  }
  return true;
}

// Checks one axis's cut: the shown labels are distinct cells of the side, and no hidden cell
// is heavier than a shown one other than the own cell.
void check_axis(const std::vector<std::string>& labels, const std::map<std::string, long long>& all,
                int own, int cap, const std::string& where) {
  // An axis with 2 cells under a cap of 3 shows both; one with 10 shows 3. A failed ASSERT leaves
  // this function but not the test that called it.
  ASSERT_EQ(labels.size(), std::min<std::size_t>(all.size(), static_cast<std::size_t>(cap)))
      << where;
  const std::set<std::string> shown(labels.begin(), labels.end());
  ASSERT_EQ(shown.size(), labels.size()) << where;
  // Stands for "none seen yet", which no weight can be mistaken for. With a cap of at least 2, a
  // hidden cell implies a shown one besides the own cell, so the value is set by the time it is
  // compared.
  long long lightest_shown = -1;
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    ASSERT_TRUE(all.count(labels[i])) << where << " " << labels[i];
    // The own cell is shown whatever it weighs, so it may be lighter than a hidden one.
    if (i == own) continue;
    const long long w = all.at(labels[i]);
    if (lightest_shown < 0 || w < lightest_shown) lightest_shown = w;
  }
  for (const auto& [label, w] : all) {
    // Equal weight is allowed, as a tie at the cut leaves one of the equals out.
    if (!shown.count(label)) { EXPECT_LE(w, lightest_shown) << where << " " << label; }
  }
}

}  // namespace

TEST(ContingencyView, MatchesPlainRowTalliesOfTheBestResults) {
  struct Shape {
    int rows, attributes, distinct, max_weight;
    std::vector<int> right;
    // A count, not a list: attributes 0 to categorical - 1 are the categorical ones.
    int categorical;
    bool excluded;
  };
  const std::vector<Shape> shapes{
      {60, 5, 8, 3, {3, 4}, 0, false},  {150, 4, 40, 2, {2, 3}, 1, true},
      {90, 4, 30, 0, {0, 2}, 1, false},  // every weight 0 but one
      {45, 6, 2, 2, {1, 3, 4}, 0, false},  {120, 5, 25, 4, {4}, 2, false},
      {40, 5, 20, 3, {3, 1}, 0, false},  // attribute 1 on both sides
  };
  // Counts the views that were really compared, since an empty result list would pass every loop
  // below without a check.
  int views_checked = 0;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const Shape& shape = shapes[k];
    for (unsigned seed = 1; seed <= 3; ++seed) {
      // Gives each shape and seed a generator of its own, for example 2 * 7919 + 1 = 15839 for
      // seed 2 of shape 1, so one failing combination can be repeated without the others.
      std::mt19937 rng(seed * 7919 + static_cast<unsigned>(k));
      const testing_support::RandomTable t = testing_support::random_table(
          rng, shape.rows, shape.attributes, shape.distinct, shape.max_weight, shape.excluded);
      std::vector<int> categorical;
      for (int a = 0; a < shape.categorical; ++a) categorical.push_back(a);
      testing_support::TempDir dir;
      // Declared after dir and so destroyed before it, while the directory object still exists.
      testing_support::WorkingDirectory in_dir(dir.path());
      pairmerge::MergeContext s =
          testing_support::dense_search(t.rows, t.weights, shape.right, categorical, 8);
      std::ostringstream console;
      // The sink keeps the address, so console must live until the search is done.
      s.sink.console = &console;
      pairmerge::set_up_search(s);
      pairmerge::search_pairs(s);
      const mining::ResultList& list = s.sink.result_list;
      // No table has more than 150 rows and a cell needs at least one, so 1000 cuts nothing, while
      // 3 shortens the longer axes.
      for (int cap : {1000, 3}) {
        const std::vector<ContingencyView> views =
            pairmerge::contingency_views(s.problem, s.worker, list, mining::AttributeNames(), 5, cap);
        ASSERT_EQ(views.size(), static_cast<std::size_t>(std::min(5, list.result_count)));
        for (std::size_t i = 0; i < views.size(); ++i) {
          const ContingencyView& v = views[i];
          const mining::ResultRecord& result = list.results[i];
          const std::string where = "shape " + std::to_string(k) + " seed " +
                                    std::to_string(seed) + " cap " + std::to_string(cap) +
                                    " result " + std::to_string(i);
          const PlainTally plain = plain_tally(s.problem, result);
          EXPECT_EQ(v.rank, static_cast<int>(i) + 1);
          EXPECT_EQ(v.x_cells, static_cast<int>(plain.x.size())) << where;
          EXPECT_EQ(v.y_cells, static_cast<int>(plain.y.size())) << where;
          check_axis(v.x_labels, plain.x, v.own_x, cap, where);
          check_axis(v.y_labels, plain.y, v.own_y, cap, where);
          double sum = 0;
          for (std::size_t xi = 0; xi < v.x_labels.size(); ++xi) {
            for (std::size_t yi = 0; yi < v.y_labels.size(); ++yi) {
              // The view has a number for every shown pair, the tally just for pairs that occur; a
              // missing one counts as 0.
              const auto it = plain.joint.find({v.x_labels[xi], v.y_labels[yi]});
              const long long expected = it == plain.joint.end() ? 0 : it->second;
              EXPECT_EQ(v.at(static_cast<int>(xi), static_cast<int>(yi)), expected) << where;
              sum += v.at(static_cast<int>(xi), static_cast<int>(yi));
            }
          }
          EXPECT_EQ(v.shown_weight, sum) << where;
          // The total is that of the table and does not depend on the cap.
          EXPECT_EQ(v.total_weight, static_cast<double>(s.problem.table.total_weight));
          if (cap == 1000) { EXPECT_EQ(sum, v.total_weight) << where; }
          // The own cell: the rows inside every interval of the result, whose weight is
          // w(J) and whose sides weigh w(SX) and w(SY); measured again to the same mi.
          ASSERT_GE(v.own_x, 0) << where;
          ASSERT_GE(v.own_y, 0) << where;
          long long joint = 0;
          for (int r = 0; r < s.problem.table.row_count; ++r) {
            const std::span<const double> row = s.problem.table.rows[r];
            // Decides by the bounds in the result record, while the tally's labels come from the
            // interval state; the two checks below tie these together.
            const bool in_x = inside(row, result.x_attrs, result.x_low, result.x_high, result.x_size);
            const bool in_y = inside(row, result.y_attrs, result.y_low, result.y_high, result.y_size);
            if (in_x) { EXPECT_EQ(plain.x_of_row[r], v.x_labels[v.own_x]) << where; }
            if (in_y) { EXPECT_EQ(plain.y_of_row[r], v.y_labels[v.own_y]) << where; }
            if (in_x && in_y) joint += s.problem.table.weights[r];
          }
          // The label checks above run one way, from bounds to label. This one closes the gap: a
          // row with weight in the own cell but outside the bounds would make the cell heavier
          // than joint.
          EXPECT_EQ(v.at(v.own_x, v.own_y), static_cast<double>(joint)) << where;
          EXPECT_EQ(v.at(v.own_x, v.own_y), result.joint_weight) << where;
          EXPECT_EQ(plain.x.at(v.x_labels[v.own_x]), result.x_weight) << where;
          EXPECT_EQ(plain.y.at(v.y_labels[v.own_y]), result.y_weight) << where;
          // Compared exactly, without a tolerance: measuring the same intervals again has to give
          // the same number.
          EXPECT_EQ(v.own_mi, result.mi) << where;
          ++views_checked;
        }
      }
    }
  }
  // Six shapes, three seeds, two caps and at most five results make 180 views at the most, so more
  // than 100 means that the searches found results in plenty.
  EXPECT_GT(views_checked, 100);
}

TEST(ContingencyView, NoResultsNoViews) {
  mining::ResultList empty;
  // The problem is fully set up, so the empty list alone accounts for there being no views.
  pairmerge::MergeContext s = fixed_problem();
  EXPECT_TRUE(
      pairmerge::contingency_views(s.problem, s.worker, empty, mining::AttributeNames()).empty());
}

TEST(ContingencyChart, DrawsTheViewWithItsOwnCellAndSaysWhatIsLeftOut) {
  pairmerge::MergeContext s = fixed_problem();
  struct Case {
    int axis_cells;
    int cell_rects;
    std::string caption_end;
  };
  // With room for 30 cells an axis the chart draws all 5 * 2 = 10 cells. With room for 2 it draws
  // 2 * 2 = 4: (1, 10) with weight 3 and (2, 10) with 4, together 7.
  const std::vector<Case> cases{
      {30, 10, "its own cell outlined (weight 2 of 13)."},
      {2, 4,
       "its own cell outlined (weight 2 of 13); shown are the 2 of 5 X cells and the 2 of 2 Y "
       "cells of most weight, which hold 7 of the weight."},
  };
  for (const Case& c : cases) {
    // The names hold characters with a meaning in HTML, so the chart has to escape them; the
    // caption check below expects "&lt;a&gt;" and "b&amp;".
    const ContingencyView v =
        pairmerge::contingency_view(s.problem, s.worker, fixed_result(1, 10, 5), 2,
                                    mining::AttributeNames({"<a>", "b&", "c"}), c.axis_cells);
    const std::string chart = pairmerge::contingency_chart(v);
    EXPECT_EQ(html_structure::nesting_problem(chart), "");
    EXPECT_EQ(html_structure::count(chart, "data-chart=\"contingency\" role=\"img\""), 1);
    // Counts rectangles inside the stroked group alone, so any drawn elsewhere in the chart do not
    // matter.
    EXPECT_EQ(html_structure::count(html_structure::between(chart, "<g stroke=", "</g>"), "<rect"),
              c.cell_rects);
    EXPECT_EQ(html_structure::count(chart, "class=\"outlined\""), 1);
    EXPECT_EQ(html_structure::count(chart, "class=\"marked\""), 2);
    // A name written without escaping would show up as a tag here.
    EXPECT_EQ(html_structure::count(chart, "<a>"), 0);
    const std::string caption = html_structure::between(chart, "<figcaption>", "</figcaption>");
    EXPECT_NE(caption.find("Result 2 (X &lt;a&gt;=[1,1];b&amp;=[10,10], Y c=[5,5])"),
              std::string::npos)
        << caption;
    // The closing tag is part of the text searched for, so the caption must end with these words.
    // In the first case this also rules out a remark about cells left out.
    EXPECT_NE(caption.find(c.caption_end + "</figcaption>"), std::string::npos) << caption;
  }
}

TEST(ContingencyChart, TheSameChartsForEveryThreadCount) {
  std::mt19937 rng(4242);
  // Made once, before the loop, so all thread counts work on the same table.
  const testing_support::RandomTable t = testing_support::random_table(rng, 200, 5, 40, 3, true);
  std::vector<std::string> expected;
  for (int threads : {1, 2, 3}) {
    testing_support::TempDir dir;
    testing_support::WorkingDirectory in_dir(dir.path());
    // A fresh context for each thread count, so no results or interval state carry over from the
    // run before.
    pairmerge::MergeContext s = testing_support::dense_search(t.rows, t.weights, {3, 4}, {0}, 7);
    std::ostringstream console;
    s.sink.console = &console;
    pairmerge::set_up_search(s);
    pairmerge::search_pairs(s, {}, threads);
    const std::vector<std::string> charts = pairmerge::contingency_charts(
        s.problem, s.worker, s.sink.result_list, mining::AttributeNames());
    // Without this, runs that found nothing would agree with each other and pass.
    ASSERT_EQ(charts.size(), 5u);
    // One thread comes first in the list and sets the charts that the runs with 2 and 3 threads
    // have to reproduce character by character.
    if (threads == 1) expected = charts;
    EXPECT_EQ(charts, expected) << threads << " threads";
  }
}
