// Row-by-row measurement of a pair's cells with row-list intersections.
#include "engine/cell_measure_plain.h"

#include <ostream>

#include "engine/cell_measure.h"
#include "engine/cell_offer.h"
#include "engine/mi_search.h"
#include "engine/row_lists.h"

namespace mining {

namespace {

// Intersection of the first n gathered lists of one side with the list in out.
void restrict_to(const std::vector<const std::vector<int>*>& lists, int n, std::vector<int>& out,
                 std::vector<int>& scratch) {
  // Each pass narrows out by one more list, and the swap makes the result current while the old
  // buffer becomes scratch for the next pass. Only the first n entries are read; with n at 0, out
  // stays as it was.
  for (int i = 0; i < n; ++i) {
    intersect_rows(out, *lists[i], scratch);
    out.swap(scratch);
  }
}

double probability(const MiSearch& s, const std::vector<int>& rows) {
  return rows_weight(s, rows) / static_cast<double>(s.table.total_weight);
}

}  // namespace

// Looks v up by exact equality among the attribute's distinct values and notes its position in
// current_group. The pointer handed back is borrowed from interval_rows, which must outlive its
// use. When no value matches, rows, count and current_group keep what they held before.
void find_value_interval(MiSearch& s, int a, double v, const std::vector<int>*& rows,
                         int& count) {
  const std::vector<double>& values = s.domains.distinct_values[a];
  for (int j = 0; j < s.domains.distinct_count[a]; ++j) {
    if (values[j] != v) continue;
    s.cell.current_group[a] = j;
    rows = s.intervals.interval_rows[a][j].rows.get();
    count = s.intervals.interval_rows[a][j].row_count;
    return;
  }
}

// Turns row r into one row list per attribute of the saved pair. The saved lists are counted, with
// attributes from index 1 on, while the gathered arrays start at 0: the attribute at saved_x[1]
// lands in x_cell_rows[0].
void gather_cells(MiSearch& s, int r) {
  CellWork& c = s.cell;
  c.x_gathered = 0;
  c.y_gathered = 0;
  const std::vector<int>& saved_x = s.pair.saved_x[0];
  for (int i = 1; i <= saved_x[0]; ++i) {
    const int a = saved_x[i];
    find_value_interval(s, a, s.table.rows[r][a], c.x_cell_rows[c.x_gathered],
                        c.x_cell_counts[c.x_gathered]);
    c.x_gathered += 1;
  }
  const std::vector<int>& saved_y = s.pair.saved_y[0];
  for (int i = 1; i <= saved_y[0]; ++i) {
    const int a = saved_y[i];
    find_value_interval(s, a, s.table.rows[r][a], c.y_cell_rows[c.y_gathered],
                        c.y_cell_counts[c.y_gathered]);
    c.y_gathered += 1;
  }
}

// One term of the chain: the last X list against the last Y list, given all the earlier lists of
// both prefixes. The prefixes hold positions in the gathered arrays, not attribute numbers.
double chain_term(MiSearch& s) {
  CellWork& c = s.cell;
  const int a = c.x_prefix_len;
  const int b = c.y_prefix_len;
  if (a == 0 || b == 0) return 0.0;
  const std::vector<int>& x_last = *c.x_cell_rows[c.x_prefix[a - 1]];
  const std::vector<int>& y_last = *c.y_cell_rows[c.y_prefix[b - 1]];
  std::vector<int> scratch;
  // With one list on each side there is nothing to condition on, so the term needs three
  // probabilities only and no marker is printed.
  if (a == 1 && b == 1) {
    std::vector<int> joint;
    intersect_rows(x_last, y_last, joint);
    return first_chain_term(probability(s, joint), probability(s, x_last),
                            probability(s, y_last));
  }
  *s.console << chain_marker(a, b);
  // The condition: every list of both prefixes but the last of each.
  std::vector<int> condition;
  bool started = false;
  // The first list is copied, since there is nothing yet to intersect it with. At least one list
  // always arrives, because a + b is 3 or more here.
  const auto restrict_to = [&](const std::vector<int>& list) {
    if (!started) {
      condition = list;
      started = true;
    } else {
      intersect_rows(condition, list, scratch);
      condition.swap(scratch);
    }
  };
  // With a = 2 and b = 3 the condition is made of X list 0 and Y lists 0 and 1, leaving X list 1
  // and Y list 2 as the two sides measured.
  for (int i = 0; i + 1 < a; ++i) restrict_to(*c.x_cell_rows[c.x_prefix[i]]);
  for (int j = 0; j + 1 < b; ++j) restrict_to(*c.y_cell_rows[c.y_prefix[j]]);
  std::vector<int> xc;
  std::vector<int> yc;
  std::vector<int> xyc;
  intersect_rows(x_last, condition, xc);
  intersect_rows(y_last, condition, yc);
  // xc already lies within the condition, so one intersection with y_last gives the rows common to
  // all three.
  intersect_rows(y_last, xc, xyc);
  // An empty set would enter the formula as a zero probability, so such a term counts as 0.
  if (condition.empty() || xc.empty() || yc.empty() || xyc.empty()) return 0.0;
  return conditional_chain_term(probability(s, xyc), probability(s, condition),
                                probability(s, xc), probability(s, yc));
}

// For the current X prefix, grows the Y prefix from one list to all of them and adds a term at
// each length, then lengthens the X prefix by one and recurses. Two lists on each side give four
// terms: (1,1), (1,2), (2,1), (2,2). The caller must set x_prefix_len to 1 first.
double chain_sum(MiSearch& s) {
  CellWork& c = s.cell;
  c.y_prefix_len = 0;
  double sum = 0.0;
  for (int i = 0; i < c.y_gathered; ++i) {
    c.y_prefix[c.y_prefix_len] = i;
    c.y_prefix_len += 1;
    sum = chain_term(s) + sum;
  }
  if (c.x_prefix_len >= c.x_gathered) return sum;
  c.x_prefix[c.x_prefix_len] = c.x_prefix_len;
  c.x_prefix_len += 1;
  return chain_sum(s) + sum;
}

void measure_rows_plain(MiSearch& s) {
  CellWork& c = s.cell;
  std::vector<int> joint;
  std::vector<int> x_side;
  std::vector<int> y_side;
  std::vector<int> scratch;
  const double total = static_cast<double>(s.table.total_weight);
  for (int r = 0; r < s.table.row_count; ++r) {
    if (r % kRowMarkStep == 0) *s.console << "row:" << r << "\t";
    c.x_prefix_len = 0;
    c.y_prefix_len = 0;
    gather_cells(s, r);
    // chain_sum only lengthens the X prefix, so it must begin with the first list already in
    // place.
    c.x_prefix[0] = 0;
    c.x_prefix_len = 1;
    s.measures.current_mi = chain_sum(s);

    // The cell's rows, and the rows of its X side and of its Y side.
    x_side = *c.x_cell_rows[0];
    // The side starts as a copy of list 0, so intersecting with that list again changes nothing.
    // Both sides need at least one gathered list, as entry 0 is read unconditionally.
    restrict_to(c.x_cell_rows, c.x_gathered, x_side, scratch);
    y_side = *c.y_cell_rows[0];
    restrict_to(c.y_cell_rows, c.y_gathered, y_side, scratch);
    intersect_rows(x_side, y_side, joint);
    set_cell_measures(s.measures, rows_weight(s, joint), rows_weight(s, x_side),
                      rows_weight(s, y_side), total);
    offer_result(s, r);
  }
}

}  // namespace mining
