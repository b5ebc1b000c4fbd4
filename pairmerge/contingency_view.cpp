// Contingency views of the best results: each pair evaluated again, its rows tallied by X
// cell and Y cell, each axis cut down to the cells of highest weight; and their charts.
#include "pairmerge/contingency_view.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/html_page.h"
#include "engine/result_list.h"
#include "engine/tsv_report.h"
#include "pairmerge/interval_merging.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_outcome.h"

namespace pairmerge {

namespace {

// The cells of one side of an evaluated pair, numbered in interval order.
struct SideCells {
  std::vector<int> cell_of_row;
  std::vector<std::vector<int>> key;  // per cell: the interval of each attribute of the side
  std::vector<long long> weight;      // per cell: the summed weight of its rows
};

// The cells of set (a counted list) whose attributes sit at positions first .. of out. The
// rows are split attribute by attribute: ordered by their cell so far and then by their
// interval on the attribute (two stable counting sorts), each run of equal pairs becomes one
// finer cell, so the cells stay numbered in interval order.
SideCells side_cells(const MergeProblem& problem, const PairOutcome& out,
                     const std::vector<int>& set, int first) {
  const int n = problem.table.row_count;
  const std::size_t rows = static_cast<std::size_t>(n);
  std::vector<int> cell(rows, 0);
  int cell_count = n > 0 ? 1 : 0;
  std::vector<int> interval(rows);
  std::vector<int> by_interval(rows);
  std::vector<int> order(rows);
  std::vector<int> finer(rows);
  std::vector<int> start;
  // Stable counting sort of the rows listed in from by key (below keys) into to.
  const auto sort_by = [&start](const std::vector<int>& from, const std::vector<int>& key,
                                int keys, std::vector<int>& to) {
    start.assign(static_cast<std::size_t>(keys) + 1, 0);
    for (int r : from) ++start[key[r] + 1];
    for (int k = 0; k < keys; ++k) start[k + 1] += start[k];
    for (int r : from) to[start[key[r]]++] = r;
  };
  std::iota(order.begin(), order.end(), 0);
  for (int i = 0; i < set[0]; ++i) {
    const std::vector<int>& interval_of_value = out.interval_of_value[first + i];
    const std::vector<int>& row_value = problem.domains.row_value[set[i + 1]];
    for (std::size_t r = 0; r < rows; ++r) interval[r] = interval_of_value[row_value[r]];
    sort_by(order, interval, static_cast<int>(out.interval_low[first + i].size()), by_interval);
    sort_by(by_interval, cell, cell_count, order);
    int count = 0;
    for (std::size_t k = 0; k < rows; ++k) {
      const int r = order[k];
      const int before = k > 0 ? order[k - 1] : -1;
      if (before < 0 || cell[before] != cell[r] || interval[before] != interval[r]) ++count;
      finer[r] = count - 1;
    }
    std::swap(cell, finer);
    cell_count = count;
  }
  SideCells cells;
  const std::size_t count = static_cast<std::size_t>(cell_count);
  cells.key.assign(count, {});
  cells.weight.assign(count, 0);
  for (int r = 0; r < n; ++r) {
    std::vector<int>& key = cells.key[cell[r]];
    if (key.empty()) {
      for (int i = 0; i < set[0]; ++i) {
        key.push_back(out.interval_of_value[first + i][problem.domains.row_value[set[i + 1]][r]]);
      }
    }
    cells.weight[cell[r]] += problem.table.weights[r];
  }
  cells.cell_of_row = std::move(cell);
  return cells;
}

// The cell of set whose intervals are [low[i], high[i]], or -1 when no row lies in it.
int cell_with_bounds(const MergeProblem& problem, const PairOutcome& out, const SideCells& cells,
                     const std::vector<int>& set, int first, const std::vector<double>& low,
                     const std::vector<double>& high) {
  std::vector<int> key(static_cast<std::size_t>(set[0]));
  for (int i = 0; i < set[0]; ++i) {
    const std::vector<double>& values = problem.domains.distinct_values[set[i + 1]];
    const auto v = std::lower_bound(values.begin(), values.end(), low[i]) - values.begin();
    if (v == std::ssize(values)) return -1;
    const int interval = out.interval_of_value[first + i][v];
    if (out.interval_low[first + i][interval] != low[i] ||
        out.interval_high[first + i][interval] != high[i]) {
      return -1;
    }
    key[i] = interval;
  }
  const auto it = std::lower_bound(cells.key.begin(), cells.key.end(), key);
  if (it == cells.key.end() || *it != key) return -1;
  return static_cast<int>(it - cells.key.begin());
}

// The cells of a side to show, in cell order: all when there are at most cap, else the cap
// of highest weight (the earlier on equal weight) with own taking the last place if needed.
std::vector<int> shown_cells(const std::vector<long long>& weight, int own, int cap) {
  std::vector<int> shown(weight.size());
  std::iota(shown.begin(), shown.end(), 0);
  cap = std::max(cap, 1);
  if (static_cast<int>(shown.size()) <= cap) return shown;
  std::stable_sort(shown.begin(), shown.end(),
                   [&weight](int a, int b) { return weight[a] > weight[b]; });
  shown.resize(static_cast<std::size_t>(cap));
  if (own >= 0 && std::find(shown.begin(), shown.end(), own) == shown.end()) shown.back() = own;
  std::sort(shown.begin(), shown.end());
  return shown;
}

// The label of a cell of set: each attribute with its interval, as the results table
// writes a side.
std::string cell_label(const PairOutcome& out, const std::vector<int>& set, int first,
                       const std::vector<int>& key, const mining::AttributeNames& names) {
  const int size = set[0];
  std::vector<int> attrs(set.begin() + 1, set.end());
  std::vector<double> low(static_cast<std::size_t>(size));
  std::vector<double> high(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    low[i] = out.interval_low[first + i][key[i]];
    high[i] = out.interval_high[first + i][key[i]];
  }
  return mining::tsv_side(attrs, low, high, size, names, true);
}

// A result's pair evaluated again, with the cells of both its sides.
struct PairCells {
  PairOutcome out;
  SideCells x;
  SideCells y;
};

// Evaluates the pair of result on worker as the search did and numbers its cells.
void evaluate_cells(const MergeProblem& problem, MergeWorker& worker,
                    const mining::ResultRecord& result, PairCells& cells) {
  worker.pair.assign(result.x_attrs, result.x_size, result.y_attrs, result.y_size);
  evaluate_pair(problem, worker, cells.out);
  cells.x = side_cells(problem, cells.out, cells.out.x, 0);
  cells.y = side_cells(problem, cells.out, cells.out.y, cells.out.x[0]);
}

// True when result's pair is the pair of cells.
bool same_pair(const PairCells& cells, const mining::ResultRecord& result) {
  const std::vector<int>& xs = cells.out.x;
  const std::vector<int>& ys = cells.out.y;
  return xs[0] == result.x_size && ys[0] == result.y_size &&
         std::equal(xs.begin() + 1, xs.end(), result.x_attrs.begin()) &&
         std::equal(ys.begin() + 1, ys.end(), result.y_attrs.begin());
}

// The view of result (at rank) on the evaluated cells of its pair.
ContingencyView view_of(const MergeProblem& problem, const PairCells& cells,
                        const mining::ResultRecord& result, int rank,
                        const mining::AttributeNames& names, int axis_cells) {
  const PairOutcome& out = cells.out;
  const std::vector<int>& xs = out.x;
  const std::vector<int>& ys = out.y;
  const int m = xs[0];
  const SideCells& x_cells = cells.x;
  const SideCells& y_cells = cells.y;
  const int own_x = cell_with_bounds(problem, out, x_cells, xs, 0, result.x_low, result.x_high);
  const int own_y = cell_with_bounds(problem, out, y_cells, ys, m, result.y_low, result.y_high);
  const std::vector<int> shown_x = shown_cells(x_cells.weight, own_x, axis_cells);
  const std::vector<int> shown_y = shown_cells(y_cells.weight, own_y, axis_cells);

  ContingencyView view;
  view.rank = rank;
  view.x_side = mining::tsv_side(result.x_attrs, result.x_low, result.x_high, result.x_size,
                                 names, true);
  view.y_side = mining::tsv_side(result.y_attrs, result.y_low, result.y_high, result.y_size,
                                 names, true);
  view.x_attributes = mining::tsv_side(result.x_attrs, result.x_low, result.x_high,
                                       result.x_size, names, false);
  view.y_attributes = mining::tsv_side(result.y_attrs, result.y_low, result.y_high,
                                       result.y_size, names, false);
  view.x_cells = static_cast<int>(x_cells.key.size());
  view.y_cells = static_cast<int>(y_cells.key.size());
  view.total_weight = static_cast<double>(problem.table.total_weight);
  // Where each cell sits on its axis, -1 when it is not shown.
  std::vector<int> x_place(x_cells.key.size(), -1);
  std::vector<int> y_place(y_cells.key.size(), -1);
  for (std::size_t i = 0; i < shown_x.size(); ++i) {
    x_place[shown_x[i]] = static_cast<int>(i);
    view.x_labels.push_back(cell_label(out, xs, 0, x_cells.key[shown_x[i]], names));
  }
  for (std::size_t j = 0; j < shown_y.size(); ++j) {
    y_place[shown_y[j]] = static_cast<int>(j);
    view.y_labels.push_back(cell_label(out, ys, m, y_cells.key[shown_y[j]], names));
  }
  if (own_x >= 0) view.own_x = x_place[own_x];
  if (own_y >= 0) view.own_y = y_place[own_y];

  const std::size_t columns = shown_y.size();
  std::vector<long long> tally(shown_x.size() * columns, 0);
  long long shown = 0;
  bool own_found = false;
  for (int r = 0; r < problem.table.row_count; ++r) {
    const int xc = x_cells.cell_of_row[r];
    const int yc = y_cells.cell_of_row[r];
    if (!own_found && xc == own_x && yc == own_y) {
      own_found = true;
      view.own_mi = out.cell_sums[out.cell(r)].mi;
    }
    if (x_place[xc] < 0 || y_place[yc] < 0) continue;
    const long long w = problem.table.weights[r];
    tally[static_cast<std::size_t>(x_place[xc]) * columns + static_cast<std::size_t>(y_place[yc])] +=
        w;
    shown += w;
  }
  view.weight.assign(tally.begin(), tally.end());
  view.shown_weight = static_cast<double>(shown);
  return view;
}

}  // namespace

ContingencyView contingency_view(const MergeProblem& problem, MergeWorker& worker,
                                 const mining::ResultRecord& result, int rank,
                                 const mining::AttributeNames& names, int axis_cells) {
  PairCells cells;
  evaluate_cells(problem, worker, result, cells);
  return view_of(problem, cells, result, rank, names, axis_cells);
}

std::vector<ContingencyView> contingency_views(const MergeProblem& problem, MergeWorker& worker,
                                               const mining::ResultList& list,
                                               const mining::AttributeNames& names, int count,
                                               int axis_cells) {
  const int shown = std::max(0, std::min(count, list.result_count));
  std::vector<ContingencyView> views(static_cast<std::size_t>(shown));
  std::vector<bool> done(static_cast<std::size_t>(shown), false);
  // One pair at a time, evaluated once for all of its results among the shown ones.
  for (int i = 0; i < shown; ++i) {
    if (done[i]) continue;
    PairCells cells;
    evaluate_cells(problem, worker, list.results[i], cells);
    for (int j = i; j < shown; ++j) {
      if (done[j] || !same_pair(cells, list.results[j])) continue;
      views[j] = view_of(problem, cells, list.results[j], j + 1, names, axis_cells);
      done[j] = true;
    }
  }
  return views;
}

std::string contingency_chart(const ContingencyView& view) {
  mining::HeatMap map;
  map.kind = "contingency";
  const std::string rank = std::to_string(view.rank);
  map.title = "result " + rank + ": the weight of its X cells against its Y cells";
  map.row_axis = "X cells: " + view.x_attributes;
  map.column_axis = "Y cells: " + view.y_attributes;
  map.value_name = "weight";
  map.row_labels = view.x_labels;
  map.column_labels = view.y_labels;
  map.values = view.weight;
  map.marked_rows.assign(view.x_labels.size(), false);
  map.marked_columns.assign(view.y_labels.size(), false);
  if (view.own_x >= 0 && view.own_y >= 0) {
    map.marked_rows[view.own_x] = true;
    map.marked_columns[view.own_y] = true;
    map.outlined_row = view.own_x;
    map.outlined_column = view.own_y;
  }
  const auto number = [](double v) { return mining::shortest_number(v); };
  std::string caption = "Result " + rank + " (X " + view.x_side + ", Y " + view.y_side +
                        "): the summed row weight of each cell of its coarsened X side (rows) "
                        "with each cell of its Y side (columns)";
  if (map.outlined_row >= 0) {
    caption += ", its own cell outlined (weight " +
               number(view.at(view.own_x, view.own_y)) + " of " + number(view.total_weight) +
               ")";
  }
  const std::size_t x_shown = view.x_labels.size();
  const std::size_t y_shown = view.y_labels.size();
  if (x_shown < static_cast<std::size_t>(view.x_cells) ||
      y_shown < static_cast<std::size_t>(view.y_cells)) {
    caption += "; shown are the " + std::to_string(x_shown) + " of " +
               std::to_string(view.x_cells) + " X cells and the " + std::to_string(y_shown) +
               " of " + std::to_string(view.y_cells) +
               " Y cells of most weight, which hold " + number(view.shown_weight) +
               " of the weight";
  }
  map.caption = caption + ".";
  map.empty_text = "no rows";
  return mining::heat_map_chart(map);
}

std::vector<std::string> contingency_charts(const MergeProblem& problem, MergeWorker& worker,
                                            const mining::ResultList& list,
                                            const mining::AttributeNames& names) {
  std::vector<std::string> charts;
  for (const ContingencyView& view : contingency_views(problem, worker, list, names)) {
    charts.push_back(contingency_chart(view));
  }
  return charts;
}

}  // namespace pairmerge
