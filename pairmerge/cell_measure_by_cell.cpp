// Cell-by-cell measurement: prefix-cell weights by refinement, terms once per cell.
#include "pairmerge/cell_measure_by_cell.h"

#include <algorithm>

#include "pairmerge/cell_measure.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Lists the intervals of attribute a in value order: consecutive values that share one row
// list form one interval.
void list_intervals(const MergeProblem& problem, const MergeWorker& worker, int a, CellTally& t,
                    int position) {
  const std::vector<IntervalRows>& entries = worker.intervals.interval_rows[a];
  const std::vector<double>& values = problem.domains.distinct_values[a];
  std::vector<int>& of_value = t.interval_of_value[position];
  std::vector<const std::vector<int>*>& lists = t.interval_list[position];
  std::vector<double>& low = t.interval_low[position];
  std::vector<double>& high = t.interval_high[position];
  const int n = problem.domains.distinct_count[a];
  of_value.assign(n, 0);
  lists.clear();
  low.clear();
  high.clear();
  for (int v = 0; v < n; ++v) {
    const std::vector<int>* list = entries[v].rows.get();
    if (lists.empty() || lists.back() != list) {
      lists.push_back(list);
      low.push_back(values[v]);
      high.push_back(values[v]);
    } else {
      high.back() = values[v];
    }
    of_value[v] = static_cast<int>(lists.size()) - 1;
  }
}

// Splits every cell of the parent level by the intervals of one attribute. All rows of one
// interval are visited together, so a parent cell meets each interval in one run.
void refine(CellTally& t, const mining::Table& table, int parent, int child, int position) {
  const std::vector<int>& parent_of = t.cell_of_row[parent];
  std::vector<int>& child_of_row = t.cell_of_row[child];
  child_of_row.resize(parent_of.size());
  const int parents = t.cell_count[parent];
  t.last_interval.assign(parents, -1);
  t.child_of.resize(parents);
  int children = 0;
  const std::vector<const std::vector<int>*>& lists = t.interval_list[position];
  for (int interval = 0; interval < static_cast<int>(lists.size()); ++interval) {
    for (int r : *lists[interval]) {
      const int p = parent_of[r];
      if (t.last_interval[p] != interval) {
        t.last_interval[p] = interval;
        t.child_of[p] = children++;
      }
      child_of_row[r] = t.child_of[p];
    }
  }
  t.cell_count[child] = children;
  std::vector<long long>& weight = t.cell_weight[child];
  weight.assign(children, 0);
  const std::vector<int>& w = table.weights;
  for (std::size_t r = 0; r < child_of_row.size(); ++r) weight[child_of_row[r]] += w[r];
}

}  // namespace

void measure_rows_by_cell(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out) {
  CellTally& t = worker.tally;
  const mining::Table& table = problem.table;
  const std::vector<int>& saved_x = worker.pair.x;
  const std::vector<int>& saved_y = worker.pair.y;
  const int m = saved_x[0];
  const int k = saved_y[0];
  const int n = table.row_count;
  const int positions = m + k;
  const int levels = (m + 1) * (k + 1);
  const auto level = [k](int i, int j) { return i * (k + 1) + j; };

  t.interval_of_value.resize(positions);
  t.interval_list.resize(positions);
  t.interval_low.resize(positions);
  t.interval_high.resize(positions);
  for (int i = 0; i < m; ++i) list_intervals(problem, worker, saved_x[i + 1], t, i);
  for (int j = 0; j < k; ++j) list_intervals(problem, worker, saved_y[j + 1], t, m + j);

  t.cell_of_row.resize(levels);
  t.cell_weight.resize(levels);
  t.cell_count.assign(levels, 0);
  t.cell_of_row[0].assign(n, 0);
  t.cell_count[0] = 1;
  t.cell_weight[0].assign(1, table.total_weight);
  for (int i = 1; i <= m; ++i) refine(t, table, level(i - 1, 0), level(i, 0), i - 1);
  for (int i = 0; i <= m; ++i) {
    for (int j = 1; j <= k; ++j) refine(t, table, level(i, j - 1), level(i, j), m + j - 1);
  }

  // One row of every full cell, the first in row order.
  const int full = level(m, k);
  const std::vector<int>& full_of_row = t.cell_of_row[full];
  const int cells = t.cell_count[full];
  t.representative.assign(cells, -1);
  for (int r = 0; r < n; ++r) {
    if (t.representative[full_of_row[r]] < 0) t.representative[full_of_row[r]] = r;
  }

  // The term of (a, b) depends only on the weights of a row's prefix cell at level (a, b)
  // and of its parents, so it is computed once per cell of that level, from its first row.
  const double total = static_cast<double>(table.total_weight);
  const auto weight_at = [&t, &level](int i, int j, int r) {
    const int l = level(i, j);
    return static_cast<double>(t.cell_weight[l][t.cell_of_row[l][r]]);
  };
  t.term_of_cell.resize(levels);
  for (int a = 1; a <= m; ++a) {
    for (int b = 1; b <= k; ++b) {
      const int l = level(a, b);
      const std::vector<int>& of_row = t.cell_of_row[l];
      t.first_row.assign(t.cell_count[l], -1);
      for (int r = 0; r < n; ++r) {
        if (t.first_row[of_row[r]] < 0) t.first_row[of_row[r]] = r;
      }
      std::vector<double>& terms = t.term_of_cell[l];
      terms.resize(t.cell_count[l]);
      for (int cell = 0; cell < t.cell_count[l]; ++cell) {
        const int r = t.first_row[cell];
        const auto p = [&weight_at, total, r](int i, int j) { return weight_at(i, j, r) / total; };
        terms[cell] = (a == 1 && b == 1)
                          ? first_chain_term(p(1, 1), p(1, 0), p(0, 1))
                          : conditional_chain_term(p(a, b), p(a - 1, b - 1), p(a, b - 1),
                                                   p(a - 1, b));
      }
    }
  }

  // Each cell's terms, summed as the recursive chain sum does: the terms of one X prefix
  // length in increasing Y length, then those sums from the longest X prefix back.
  out.x = saved_x;
  out.y = saved_y;
  out.bounds_by_interval = true;
  out.size_cells(cells);
  for (int c = 0; c < cells; ++c) {
    const int r = t.representative[c];
    const auto weight = [&weight_at, r](int i, int j) { return weight_at(i, j, r); };
    double mi = 0.0;
    for (int a = m; a >= 1; --a) {
      double sum = 0.0;
      for (int b = 1; b <= k; ++b) {
        const int l = level(a, b);
        const double term = t.term_of_cell[l][t.cell_of_row[l][r]];
        sum = term + sum;
      }
      mi = a == m ? sum : mi + sum;
    }
    mining::Measures& measures = out.cell_measures[c];
    measures.current_mi = mi;
    set_cell_measures(measures, weight(m, k), weight(m, 0), weight(0, k), total);
  }

  // Every row of a cell lies in the same interval on every attribute: the sink takes the
  // bounds of the row's intervals.
  out.cell_of_row = full_of_row;
  out.plain_offers = false;
  out.standard_text = true;
  out.text.clear();
  out.interval_of_value.assign(t.interval_of_value.begin(),
                               t.interval_of_value.begin() + positions);
  out.interval_low.assign(t.interval_low.begin(), t.interval_low.begin() + positions);
  out.interval_high.assign(t.interval_high.begin(), t.interval_high.begin() + positions);
}

}  // namespace pairmerge
