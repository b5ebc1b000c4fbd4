// Row-by-row measurement of a pair's cells with row-list intersections.
#include "pairmerge/cell_measure_plain.h"

#include <ostream>
#include <sstream>

#include "engine/row_lists.h"
#include "pairmerge/cell_measure.h"
#include "pairmerge/cell_offer.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Intersection of the first n gathered lists of one side with the list in out.
void restrict_to(const std::vector<const std::vector<int>*>& lists, int n, std::vector<int>& out,
                 std::vector<int>& scratch) {
  // out must already hold a starting list, and n = 0 leaves it as it is. Each swap puts the
  // narrowed list back in out and hands its old buffer to scratch for the next round.
  for (int i = 0; i < n; ++i) {
    mining::intersect_rows(out, *lists[i], scratch);
    out.swap(scratch);
  }
}

double probability(const mining::Table& table, const std::vector<int>& rows) {
  return rows_weight(table, rows) / static_cast<double>(table.total_weight);
}

}  // namespace

// Searches the distinct values by exact comparison, so v has to be a value taken from the table
// itself. Without a match, rows, count and current_group keep what they held before.
void find_value_interval(const MergeProblem& problem, MergeWorker& worker, int a, double v,
                         const std::vector<int>*& rows, int& count) {
  const std::vector<double>& values = problem.domains.distinct_values[a];
  for (int j = 0; j < problem.domains.distinct_count[a]; ++j) {
    if (values[j] != v) continue;
    worker.cell.current_group[a] = j;
    rows = worker.intervals.interval_rows[a][j].rows;
    count = worker.intervals.interval_rows[a][j].row_count;
    return;
  }
}

// Entry 0 of each saved list is its length and the attributes start at entry 1, while the gathered
// lists are filled from slot 0. chain_term and chain_sum read these slots, so this has to run for
// a row before its sum is taken.
void gather_cells(const MergeProblem& problem, MergeWorker& worker, int r) {
  CellWork& c = worker.cell;
  c.x_gathered = 0;
  c.y_gathered = 0;
  const std::vector<int>& saved_x = worker.pair.x;
  for (int i = 1; i <= saved_x[0]; ++i) {
    const int a = saved_x[i];
    find_value_interval(problem, worker, a, problem.table.rows[r][a], c.x_cell_rows[c.x_gathered],
                        c.x_cell_counts[c.x_gathered]);
    c.x_gathered += 1;
  }
  const std::vector<int>& saved_y = worker.pair.y;
  for (int i = 1; i <= saved_y[0]; ++i) {
    const int a = saved_y[i];
    find_value_interval(problem, worker, a, problem.table.rows[r][a], c.y_cell_rows[c.y_gathered],
                        c.y_cell_counts[c.y_gathered]);
    c.y_gathered += 1;
  }
}

// The prefixes hold slots of the gathered lists, not attribute numbers. The last slot of each
// prefix gives the two attributes being related and all earlier slots form the condition; with a =
// 2 and b = 1, the second X list is related to the first Y list within the rows of the first X
// list.
double chain_term(const MergeProblem& problem, MergeWorker& worker, std::ostream& console) {
  const mining::Table& table = problem.table;
  CellWork& c = worker.cell;
  const int a = c.x_prefix_len;
  const int b = c.y_prefix_len;
  if (a == 0 || b == 0) return 0.0;
  const std::vector<int>& x_last = *c.x_cell_rows[c.x_prefix[a - 1]];
  const std::vector<int>& y_last = *c.y_cell_rows[c.y_prefix[b - 1]];
  std::vector<int> scratch;
  if (a == 1 && b == 1) {
    std::vector<int> joint;
    mining::intersect_rows(x_last, y_last, joint);
    return first_chain_term(probability(table, joint), probability(table, x_last),
                            probability(table, y_last));
  }
  // Written before the empty-list test below, so a term that turns out 0.0 still leaves its marker
  // and the text depends only on the prefix lengths.
  console << chain_marker(a, b);
  // The condition: every list of both prefixes but the last of each.
  std::vector<int> condition;
  // A flag rather than condition.empty(), because an intersection may really be empty and must not
  // be replaced by the next list. With a + b at least 3, at least one list is taken.
  bool started = false;
  const auto restrict_to = [&](const std::vector<int>& list) {
    if (!started) {
      condition = list;
      started = true;
    } else {
      mining::intersect_rows(condition, list, scratch);
      condition.swap(scratch);
    }
  };
  for (int i = 0; i + 1 < a; ++i) restrict_to(*c.x_cell_rows[c.x_prefix[i]]);
  for (int j = 0; j + 1 < b; ++j) restrict_to(*c.y_cell_rows[c.y_prefix[j]]);
  std::vector<int> xc;
  std::vector<int> yc;
  std::vector<int> xyc;
  mining::intersect_rows(x_last, condition, xc);
  mining::intersect_rows(y_last, condition, yc);
  // xc already lies within the condition, so intersecting it with the last Y list gives the rows
  // of all three.
  mining::intersect_rows(y_last, xc, xyc);
  if (condition.empty() || xc.empty() || yc.empty() || xyc.empty()) return 0.0;
  return conditional_chain_term(probability(table, xyc), probability(table, condition),
                                probability(table, xc), probability(table, yc));
}

// Adds the terms of the current X prefix with Y prefixes of growing length, then lengthens the X
// prefix by one slot and recurses until all gathered X lists are in it. Two X and two Y attributes
// give the order (1, 1), (1, 2), (2, 1), (2, 2). The caller sets the X prefix; the Y prefix is
// restarted at each level.
double chain_sum(const MergeProblem& problem, MergeWorker& worker, std::ostream& console) {
  CellWork& c = worker.cell;
  c.y_prefix_len = 0;
  double sum = 0.0;
  for (int i = 0; i < c.y_gathered; ++i) {
    c.y_prefix[c.y_prefix_len] = i;
    c.y_prefix_len += 1;
    sum = chain_term(problem, worker, console) + sum;
  }
  if (c.x_prefix_len >= c.x_gathered) return sum;
  c.x_prefix[c.x_prefix_len] = c.x_prefix_len;
  c.x_prefix_len += 1;
  // The deeper result stands first, so the sums are added from the longest X prefix back to the
  // shortest. The cell-by-cell strategy adds in the same order; another order could change the
  // last bits of the floating-point result.
  return chain_sum(problem, worker, console) + sum;
}

void measure_rows_plain(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out) {
  const mining::Table& table = problem.table;
  CellWork& c = worker.cell;
  const std::vector<int>& saved_x = worker.pair.x;
  const std::vector<int>& saved_y = worker.pair.y;
  const int m = saved_x[0];
  const std::size_t width = static_cast<std::size_t>(m + saved_y[0]);
  // Every row is a cell of its own.
  out.x = saved_x;
  out.y = saved_y;
  out.bounds_by_interval = false;  // before size_cells, which sizes the bounds by it
  out.size_cells(table.row_count);
  out.cell_bytes = 4;
  out.cell_of_row.resize(table.row_count);
  out.plain_offers = true;
  // The text is built here and stored in out.text at the end, unlike the cell-by-cell strategy,
  // which leaves it empty and sets this flag.
  out.standard_text = false;
  std::ostringstream console;
  std::vector<int> joint;
  std::vector<int> x_side;
  std::vector<int> y_side;
  std::vector<int> scratch;
  for (int r = 0; r < table.row_count; ++r) {
    // Comes before the row's chain markers, so rows 0, 1000, 2000 and so on each open with their
    // mark.
    if (r % kRowMarkStep == 0) console << "row:" << r << "\t";
    c.x_prefix_len = 0;
    c.y_prefix_len = 0;
    gather_cells(problem, worker, r);
    // chain_sum adds the terms of the prefix it is given before lengthening it, so it starts with
    // the first X list in place; an empty prefix would only yield zero terms.
    c.x_prefix[0] = 0;
    c.x_prefix_len = 1;
    PairOutcome::CellSums& sums = out.cell_sums[r];
    sums.mi = chain_sum(problem, worker, console);

    // The cell's rows, and the rows of its X side and of its Y side.
    x_side = *c.x_cell_rows[0];
    // x_side starts as a copy of the first list, so the pass over that list changes nothing and a
    // single attribute needs no special case.
    restrict_to(c.x_cell_rows, c.x_gathered, x_side, scratch);
    y_side = *c.y_cell_rows[0];
    restrict_to(c.y_cell_rows, c.y_gathered, y_side, scratch);
    mining::intersect_rows(x_side, y_side, joint);
    sums.joint_weight = rows_weight(table, joint);
    sums.x_weight = rows_weight(table, x_side);
    sums.y_weight = rows_weight(table, y_side);
    out.cell_of_row[r] = r;
    // Each row owns width consecutive slots, the X bounds first and the Y bounds from offset m.
    // With m = 2 and one Y attribute, row 4 starts at slot 12 and its Y bound is at slot 14.
    double* low = out.cell_low.data() + width * static_cast<std::size_t>(r);
    double* high = out.cell_high.data() + width * static_cast<std::size_t>(r);
    // When the X side is refused, the Y bounds are not computed at all and the row's cell is
    // marked excluded; its sums above are stored either way.
    const bool kept = row_bounds(problem, worker, r, saved_x, low, high) &&
                      row_bounds(problem, worker, r, saved_y, low + m, high + m);
    out.cell_excluded[r] = kept ? 0 : 1;
  }
  out.text = console.str();
}

}  // namespace pairmerge
