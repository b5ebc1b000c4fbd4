// Cell-by-cell measurement: prefix-cell weights by refinement, terms once per cell.
#include "pairmerge/cell_measure_by_cell.h"

#include <algorithm>

#include "pairmerge/cell_measure.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Lists the intervals of attribute a in value order: an interval is a run of neighbouring
// values, each but the first joined to the one below it.
void list_intervals(const MergeProblem& problem, const MergeWorker& worker, int a, CellTally& t,
                    int position) {
  const std::vector<unsigned char>& absorbed = worker.intervals.absorbed[a];
  const std::vector<double>& values = problem.domains.distinct_values[a];
  std::vector<int>& of_value = t.interval_of_value[position];
  std::vector<int>& first = t.interval_first_value[position];
  std::vector<double>& low = t.interval_low[position];
  std::vector<double>& high = t.interval_high[position];
  const int n = problem.domains.distinct_count[a];
  t.attribute[position] = a;
  of_value.assign(n, 0);
  first.clear();
  low.clear();
  high.clear();
  for (int v = 0; v < n; ++v) {
    if (first.empty() || absorbed[v] == 0) {
      first.push_back(v);
      low.push_back(values[v]);
      high.push_back(values[v]);
    } else {
      high.back() = values[v];
    }
    of_value[v] = static_cast<int>(first.size()) - 1;
  }
  first.push_back(n);  // the end of the last interval
}

// Splits every cell of the parent level by the intervals of one attribute into child. The
// rows of one interval (its values' rows) are visited together, so a parent cell meets each
// interval in one run: a child made before the run began belongs to an earlier interval.
// Each child's weight and one of its rows are taken on the way.
void refine(CellTally& t, const MergeProblem& problem, const PrefixLevel& parent,
            PrefixLevel& child, int position) {
  const std::vector<int>& parent_of = parent.cell_of_row;
  std::vector<int>& child_of_row = child.cell_of_row;
  child_of_row.resize(parent_of.size());
  std::vector<long long>& weight = child.weight;
  std::vector<int>& some_row = child.some_row;
  weight.clear();
  some_row.clear();
  std::vector<int>& child_of = t.child_of;
  child_of.assign(parent.count, -1);
  const std::vector<int>& w = problem.table.weights;
  const std::vector<mining::ValueGroup>& groups =
      problem.domains.value_groups[t.attribute[position]];
  const std::vector<int>& first = t.interval_first_value[position];
  for (std::size_t interval = 0; interval + 1 < first.size(); ++interval) {
    const int run_start = static_cast<int>(weight.size());
    for (int v = first[interval]; v < first[interval + 1]; ++v) {
      for (int r : groups[v].rows) {
        const int p = parent_of[r];
        int c = child_of[p];
        if (c < run_start) {
          c = static_cast<int>(weight.size());
          child_of[p] = c;
          weight.push_back(0);
          some_row.push_back(r);
        }
        child_of_row[r] = c;
        weight[c] += w[r];
      }
    }
  }
  child.count = static_cast<int>(weight.size());
}

// The levels (i, 1) .. (i, k) into row (entry j - 1), refined from (i, 0) by the Y
// attributes, which sit at positions m .. m + k - 1.
void build_row(CellTally& t, const MergeProblem& problem, int i, int m, int k,
               std::vector<PrefixLevel>& row) {
  if (row.size() < static_cast<std::size_t>(k)) row.resize(k);
  for (int j = 1; j <= k; ++j) {
    const PrefixLevel& parent = j == 1 ? t.x_levels[i] : row[j - 2];
    refine(t, problem, parent, row[j - 1], m + j - 1);
  }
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

  if (t.attribute.size() < static_cast<std::size_t>(positions)) {
    t.attribute.resize(positions);
    t.interval_of_value.resize(positions);
    t.interval_first_value.resize(positions);
    t.interval_low.resize(positions);
    t.interval_high.resize(positions);
  }
  for (int i = 0; i < m; ++i) list_intervals(problem, worker, saved_x[i + 1], t, i);
  for (int j = 0; j < k; ++j) list_intervals(problem, worker, saved_y[j + 1], t, m + j);

  if (t.x_levels.size() < static_cast<std::size_t>(m + 1)) t.x_levels.resize(m + 1);
  PrefixLevel& top = t.x_levels[0];
  top.cell_of_row.assign(n, 0);
  top.count = 1;
  top.weight.assign(1, table.total_weight);
  top.some_row.assign(1, 0);
  for (int i = 1; i <= m; ++i) refine(t, problem, t.x_levels[i - 1], t.x_levels[i], i - 1);
  build_row(t, problem, m, m, k, t.upper);

  const PrefixLevel& full = t.upper[k - 1];
  const int cells = full.count;
  // One row of every full cell; the upper levels are swapped out below, so it is kept here.
  std::vector<int>& representative = t.representative;
  representative = full.some_row;
  out.x = saved_x;
  out.y = saved_y;
  out.bounds_by_interval = true;
  out.size_cells(cells);
  out.cell_of_row = full.cell_of_row;
  // weight(m, k) of every full cell, kept before the rows move on.
  for (int c = 0; c < cells; ++c) {
    out.cell_sums[c].joint_weight = static_cast<double>(full.weight[c]);
  }

  // Each cell's terms, summed as the recursive chain sum does: the terms of one X prefix
  // length in increasing Y length, then those sums from the longest X prefix back. The term
  // of (a, b) depends only on the weights of a row's prefix cell at level (a, b) and of its
  // parents, so it is computed once per cell of that level, from any one of its rows; the
  // levels of X prefix lengths a and a - 1 are at hand while the sums of a are made.
  const auto level_at = [&t](int i, int j, bool is_upper) -> const PrefixLevel& {
    if (j == 0) return t.x_levels[i];
    return is_upper ? t.upper[j - 1] : t.lower[j - 1];
  };
  const double total = static_cast<double>(table.total_weight);
  std::vector<double>& sums = t.row_sum;
  sums.resize(cells);
  for (int a = m; a >= 1; --a) {
    build_row(t, problem, a - 1, m, k, t.lower);
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int b = 1; b <= k; ++b) {
      const PrefixLevel& here = level_at(a, b, true);
      const PrefixLevel& left = level_at(a, b - 1, true);
      const PrefixLevel& up = level_at(a - 1, b, false);
      const PrefixLevel& diagonal = level_at(a - 1, b - 1, false);
      // A cell's share of the total weight, as its weight over the total.
      const auto p = [total](const PrefixLevel& l, int r) {
        return static_cast<double>(l.weight[l.cell_of_row[r]]) / total;
      };
      t.term_of_cell.resize(here.count);
      for (int cell = 0; cell < here.count; ++cell) {
        const int r = here.some_row[cell];
        t.term_of_cell[cell] = (a == 1 && b == 1)
                                   ? first_chain_term(p(here, r), p(left, r), p(up, r))
                                   : conditional_chain_term(p(here, r), p(diagonal, r),
                                                            p(left, r), p(up, r));
      }
      for (int c = 0; c < cells; ++c) {
        const double term = t.term_of_cell[here.cell_of_row[representative[c]]];
        sums[c] = term + sums[c];
      }
    }
    for (int c = 0; c < cells; ++c) {
      double& mi = out.cell_sums[c].mi;
      mi = a == m ? sums[c] : mi + sums[c];
    }
    std::swap(t.upper, t.lower);
  }

  // The upper row now holds the levels (0, j).
  const PrefixLevel& x_full = t.x_levels[m];
  const PrefixLevel& y_full = t.upper[k - 1];
  for (int c = 0; c < cells; ++c) {
    const int r = representative[c];
    PairOutcome::CellSums& sums = out.cell_sums[c];
    sums.x_weight = static_cast<double>(x_full.weight[x_full.cell_of_row[r]]);
    sums.y_weight = static_cast<double>(y_full.weight[y_full.cell_of_row[r]]);
  }

  // Every row of a cell lies in the same interval on every attribute: the sink takes the
  // bounds of the row's intervals.
  out.plain_offers = false;
  out.standard_text = true;
  out.text.clear();
  out.interval_of_value.assign(t.interval_of_value.begin(),
                               t.interval_of_value.begin() + positions);
  out.interval_low.assign(t.interval_low.begin(), t.interval_low.begin() + positions);
  out.interval_high.assign(t.interval_high.begin(), t.interval_high.begin() + positions);
}

}  // namespace pairmerge
