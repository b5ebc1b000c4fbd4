// Cell-by-cell measurement: the full cells from the rows, prefix-cell weights from the full
// cells by refinement, terms once per cell.
#include "pairmerge/cell_measure_by_cell.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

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

// The most positions one walk over the rows takes.
constexpr int kMaxRunPositions = 8;
// Full cells past which the arrays sized by them are let go after the pair.
constexpr std::size_t kKeptUnits = std::size_t{1} << 16;

// The full cell of every row: the rows are split by the intervals of each position in turn,
// in place in cells (which holds each row's cell on return); returns the number of cells.
// Positions whose keys together stay within a table are taken in one walk over the rows: a
// row's key is its cell and its intervals there in mixed radix. A cell's number is only a
// name: any numbering gives the same cells, measures and offers.
int row_cells(CellTally& t, const MergeProblem& problem, int positions, std::vector<int>& cells) {
  const int n = problem.table.row_count;
  cells.resize(static_cast<std::size_t>(n));
  if (n == 0) return 0;
  int count = 1;
  bool named = false;  // whether cells holds the rows' cells yet (else every row is in cell 0)
  const std::size_t key_limit = std::max<std::size_t>(t.key_table_floor, static_cast<std::size_t>(n));
  std::vector<int>& child_of = t.child_of;
  int p = 0;
  while (p < positions) {
    const std::size_t intervals = t.interval_first_value[p].size() - 1;
    if (intervals <= 1) {  // one interval splits no cell
      ++p;
      continue;
    }
    if (static_cast<std::size_t>(count) * intervals <= key_limit) {
      // The run of positions whose keys fit the table, one interval lookup per position.
      struct Digit {
        const int* row_value;
        const int* interval_of_value;
        std::size_t radix;
      };
      Digit digits[kMaxRunPositions];
      int run = 0;
      std::size_t keys = static_cast<std::size_t>(count);
      while (p < positions && run < kMaxRunPositions) {
        const std::size_t k = t.interval_first_value[p].size() - 1;
        if (k > 1) {
          if (keys * k > key_limit) break;
          keys *= k;
          digits[run++] = {problem.domains.row_value[t.attribute[p]].data(),
                           t.interval_of_value[p].data(), k};
        }
        ++p;
      }
      child_of.assign(keys, -1);
      int next = 0;
      for (int r = 0; r < n; ++r) {
        std::size_t key = named ? static_cast<std::size_t>(cells[r]) : 0;
        for (int d = 0; d < run; ++d) {
          key = key * digits[d].radix +
                static_cast<std::size_t>(digits[d].interval_of_value[digits[d].row_value[r]]);
        }
        int& c = child_of[key];
        if (c < 0) c = next++;
        cells[r] = c;
      }
      count = next;
      named = true;
      continue;
    }
    // Too many keys for a table: the rows of one interval (its values' rows) together. A
    // cell meets each interval in one run, so a child named before the run began belongs to
    // an earlier interval.
    if (!named) std::fill(cells.begin(), cells.end(), 0);
    named = true;
    const int a = t.attribute[p];
    const std::vector<mining::ValueGroup>& groups = problem.domains.value_groups[a];
    const std::vector<int>& first = t.interval_first_value[p];
    child_of.assign(static_cast<std::size_t>(count), -1);
    int next = 0;
    for (std::size_t interval = 0; interval < intervals; ++interval) {
      const int run_start = next;
      for (int v = first[interval]; v < first[interval + 1]; ++v) {
        for (int r : groups[v].rows) {
          int& c = child_of[cells[r]];
          if (c < run_start) c = next++;
          cells[r] = c;
        }
      }
    }
    count = next;
    ++p;
  }
  if (!named) std::fill(cells.begin(), cells.end(), 0);
  return count;
}

// Splits every cell of the parent level by the intervals of one position into child, over
// the units; each child's weight and one of its units are taken on the way.
void refine(CellTally& t, const PrefixLevel& parent, PrefixLevel& child, int position) {
  const std::vector<int>& parent_of = parent.cell_of_unit;
  const std::size_t units = parent_of.size();
  std::vector<int>& child_of_unit = child.cell_of_unit;
  child_of_unit.resize(units);
  std::vector<long long>& weight = child.weight;
  std::vector<int>& some_unit = child.some_unit;
  weight.clear();
  some_unit.clear();
  const std::vector<long long>& w = t.unit_weight;
  const std::vector<int>& interval_of = t.unit_interval[position];
  const std::size_t intervals = t.interval_first_value[position].size() - 1;
  std::vector<int>& child_of = t.child_of;
  const std::size_t keys = static_cast<std::size_t>(parent.count) * intervals;
  const auto name = [&](int& c, int u) {
    c = static_cast<int>(weight.size());
    weight.push_back(0);
    some_unit.push_back(u);
  };
  if (intervals <= 1) {
    // One interval: every cell is its own child.
    child_of_unit = parent_of;
    weight = parent.weight;
    some_unit = parent.some_unit;
  } else if (keys <= std::max(t.key_table_floor, 4 * units)) {
    child_of.assign(keys, -1);
    for (std::size_t u = 0; u < units; ++u) {
      int& c = child_of[static_cast<std::size_t>(parent_of[u]) * intervals +
                        static_cast<std::size_t>(interval_of[u])];
      if (c < 0) name(c, static_cast<int>(u));
      child_of_unit[u] = c;
      weight[c] += w[u];
    }
  } else {
    // The units in the order of their intervals (a counting sort), then as in row_cells.
    std::vector<int>& start = t.interval_start;
    start.assign(intervals + 1, 0);
    for (std::size_t u = 0; u < units; ++u) ++start[interval_of[u] + 1];
    for (std::size_t i = 0; i < intervals; ++i) start[i + 1] += start[i];
    std::vector<int>& order = t.unit_order;
    order.resize(units);
    for (std::size_t u = 0; u < units; ++u) order[start[interval_of[u]]++] = static_cast<int>(u);
    child_of.assign(static_cast<std::size_t>(parent.count), -1);
    int run_start = 0;
    int previous = -1;
    for (const int u : order) {
      if (interval_of[u] != previous) {
        previous = interval_of[u];
        run_start = static_cast<int>(weight.size());
      }
      int& c = child_of[parent_of[u]];
      if (c < run_start) name(c, u);
      child_of_unit[u] = c;
      weight[c] += w[u];
    }
  }
  child.count = static_cast<int>(weight.size());
}

// The levels (i, 1) .. (i, k) into row (entry j - 1), refined from (i, 0) by the Y
// attributes, which sit at positions m .. m + k - 1.
void build_row(CellTally& t, int i, int m, int k, std::vector<PrefixLevel>& row) {
  if (row.size() < static_cast<std::size_t>(k)) row.resize(k);
  for (int j = 1; j <= k; ++j) {
    const PrefixLevel& parent = j == 1 ? t.x_levels[i] : row[j - 2];
    refine(t, parent, row[j - 1], m + j - 1);
  }
}

// Calls f on every array of the tally sized by the full cells of a pair (or by a level's
// cells, at most as many).
template <class F>
void for_unit_arrays(CellTally& t, F f) {
  f(t.unit_weight);
  f(t.unit_row);
  f(t.unit_order);
  f(t.unit_sum);
  f(t.child_of);
  f(t.term_of_cell);
  for (std::vector<int>& v : t.unit_interval) f(v);
  for (std::vector<PrefixLevel>* levels : {&t.x_levels, &t.upper, &t.lower}) {
    for (PrefixLevel& l : *levels) {
      f(l.cell_of_unit);
      f(l.weight);
      f(l.some_unit);
    }
  }
}

// Lets go of the arrays sized by the full cells of the pair just measured.
void release_units(CellTally& t) {
  for_unit_arrays(t, [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); });
}

// Kept arrays grow once to the most full cells a pair can have, one per row, instead of
// moving to new pages at each larger pair.
void reserve_for_rows(CellTally& t, PairOutcome& out, std::size_t rows, std::size_t m,
                      std::size_t k) {
  if (t.unit_weight.capacity() >= rows) return;
  if (t.x_levels.size() < m + 1) t.x_levels.resize(m + 1);
  for (std::vector<PrefixLevel>* levels : {&t.upper, &t.lower}) {
    if (levels->size() < k) levels->resize(k);
  }
  for_unit_arrays(t, [rows](auto& v) { v.reserve(rows); });
  out.cell_sums.reserve(rows);
  out.cell_excluded.reserve(rows);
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
    t.unit_interval.resize(positions);
  }
  for (int i = 0; i < m; ++i) list_intervals(problem, worker, saved_x[i + 1], t, i);
  for (int j = 0; j < k; ++j) list_intervals(problem, worker, saved_y[j + 1], t, m + j);

  // The full cells from the rows, then every prefix level from the full cells: a cell of
  // any prefix is a union of full cells, so its weight is the sum of theirs (exact in
  // integers, in any order).
  std::vector<int>& cell_of_row = t.cell_of_row;
  const int cells = row_cells(t, problem, positions, cell_of_row);
  const std::size_t units = static_cast<std::size_t>(cells);
  if (t.keep_arrays && units > kKeptUnits) {
    reserve_for_rows(t, out, static_cast<std::size_t>(n), static_cast<std::size_t>(m),
                     static_cast<std::size_t>(k));
  }
  t.unit_weight.assign(units, 0);
  t.unit_row.assign(units, -1);
  const std::vector<int>& w = table.weights;
  for (int r = 0; r < n; ++r) {
    const int c = cell_of_row[r];
    t.unit_weight[c] += w[r];
    if (t.unit_row[c] < 0) t.unit_row[c] = r;
  }
  for (int p = 0; p < positions; ++p) {
    const std::vector<int>& row_value = problem.domains.row_value[t.attribute[p]];
    const std::vector<int>& interval_of_value = t.interval_of_value[p];
    std::vector<int>& interval_of = t.unit_interval[p];
    interval_of.resize(units);
    for (std::size_t u = 0; u < units; ++u) {
      interval_of[u] = interval_of_value[row_value[t.unit_row[u]]];
    }
  }

  if (t.x_levels.size() < static_cast<std::size_t>(m + 1)) t.x_levels.resize(m + 1);
  PrefixLevel& top = t.x_levels[0];
  top.cell_of_unit.assign(units, 0);
  top.count = cells > 0 ? 1 : 0;
  top.weight.assign(static_cast<std::size_t>(top.count), table.total_weight);
  top.some_unit.assign(static_cast<std::size_t>(top.count), 0);
  for (int i = 1; i <= m; ++i) refine(t, t.x_levels[i - 1], t.x_levels[i], i - 1);
  build_row(t, m, m, k, t.upper);

  out.x = saved_x;
  out.y = saved_y;
  out.bounds_by_interval = true;
  // An outcome waits in the pipeline after its pair: one that held a pair of many more cells
  // lets their storage go, so it keeps no more than its current pair needs.
  if (!t.keep_arrays && out.cell_sums.capacity() > std::max(kKeptUnits, 2 * units)) {
    std::vector<PairOutcome::CellSums>().swap(out.cell_sums);
    std::vector<unsigned char>().swap(out.cell_excluded);
  }
  out.size_cells(cells);
  for (std::size_t c = 0; c < units; ++c) {
    out.cell_sums[c].joint_weight = static_cast<double>(t.unit_weight[c]);
  }

  // Each cell's terms, summed as the recursive chain sum does: the terms of one X prefix
  // length in increasing Y length, then those sums from the longest X prefix back. The term
  // of (a, b) depends only on the weights of a unit's prefix cell at level (a, b) and of its
  // parents, so it is computed once per cell of that level, from any one of its units; the
  // levels of X prefix lengths a and a - 1 are at hand while the sums of a are made.
  const auto level_at = [&t](int i, int j, bool is_upper) -> const PrefixLevel& {
    if (j == 0) return t.x_levels[i];
    return is_upper ? t.upper[j - 1] : t.lower[j - 1];
  };
  const double total = static_cast<double>(table.total_weight);
  std::vector<double>& sums = t.unit_sum;
  sums.resize(units);
  for (int a = m; a >= 1; --a) {
    build_row(t, a - 1, m, k, t.lower);
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int b = 1; b <= k; ++b) {
      const PrefixLevel& here = level_at(a, b, true);
      const PrefixLevel& left = level_at(a, b - 1, true);
      const PrefixLevel& up = level_at(a - 1, b, false);
      const PrefixLevel& diagonal = level_at(a - 1, b - 1, false);
      // A cell's share of the total weight, as its weight over the total.
      const auto p = [total](const PrefixLevel& l, int u) {
        return static_cast<double>(l.weight[l.cell_of_unit[u]]) / total;
      };
      t.term_of_cell.resize(here.count);
      for (int cell = 0; cell < here.count; ++cell) {
        const int u = here.some_unit[cell];
        t.term_of_cell[cell] = (a == 1 && b == 1)
                                   ? first_chain_term(p(here, u), p(left, u), p(up, u))
                                   : conditional_chain_term(p(here, u), p(diagonal, u),
                                                            p(left, u), p(up, u));
      }
      for (std::size_t u = 0; u < units; ++u) {
        sums[u] = t.term_of_cell[here.cell_of_unit[u]] + sums[u];
      }
    }
    for (std::size_t c = 0; c < units; ++c) {
      double& mi = out.cell_sums[c].mi;
      mi = a == m ? sums[c] : mi + sums[c];
    }
    std::swap(t.upper, t.lower);
  }

  // The upper row now holds the levels (0, j).
  const PrefixLevel& x_full = t.x_levels[m];
  const PrefixLevel& y_full = t.upper[k - 1];
  for (std::size_t c = 0; c < units; ++c) {
    PairOutcome::CellSums& cell_sums = out.cell_sums[c];
    cell_sums.x_weight = static_cast<double>(x_full.weight[x_full.cell_of_unit[c]]);
    cell_sums.y_weight = static_cast<double>(y_full.weight[y_full.cell_of_unit[c]]);
  }
  if (units > kKeptUnits && !t.keep_arrays) release_units(t);

  out.set_cells(cell_of_row, cells, t.keep_arrays);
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
