// Contingency views of the best results: each pair evaluated again, its rows tallied by X
// cell and Y cell, each axis cut down to the cells of highest weight.
#include "pairmerge/contingency_view.h"

#include <algorithm>
#include <map>
#include <numeric>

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

// The cells of set (a counted list) whose attributes sit at positions first .. of out.
SideCells side_cells(const MergeProblem& problem, const PairOutcome& out,
                     const std::vector<int>& set, int first) {
  const int n = problem.table.row_count;
  const int size = set[0];
  std::map<std::vector<int>, int> index;  // key -> number in order of first row
  std::vector<int> found(static_cast<std::size_t>(n));
  std::vector<int> key(static_cast<std::size_t>(size));
  for (int r = 0; r < n; ++r) {
    for (int i = 0; i < size; ++i) {
      const int a = set[i + 1];
      key[i] = out.interval_of_value[first + i][problem.domains.row_value[a][r]];
    }
    auto it = index.find(key);
    if (it == index.end()) it = index.emplace(key, static_cast<int>(index.size())).first;
    found[r] = it->second;
  }
  SideCells cells;
  std::vector<int> renumbered(index.size());
  for (auto& [cell_key, number] : index) {
    renumbered[number] = static_cast<int>(cells.key.size());
    cells.key.push_back(cell_key);
  }
  cells.weight.assign(cells.key.size(), 0);
  cells.cell_of_row.resize(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    const int cell = renumbered[found[r]];
    cells.cell_of_row[r] = cell;
    cells.weight[cell] += problem.table.weights[r];
  }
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
    if (v == static_cast<long>(values.size())) return -1;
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

}  // namespace

ContingencyView contingency_view(const MergeProblem& problem, MergeWorker& worker,
                                 const mining::ResultRecord& result, int rank,
                                 const mining::AttributeNames& names, int axis_cells) {
  worker.pair.assign(result.x_attrs, result.x_size, result.y_attrs, result.y_size);
  PairOutcome out;
  evaluate_pair(problem, worker, out);
  const std::vector<int>& xs = out.x;
  const std::vector<int>& ys = out.y;
  const int m = xs[0];
  const SideCells x_cells = side_cells(problem, out, xs, 0);
  const SideCells y_cells = side_cells(problem, out, ys, m);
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
      view.own_mi = out.cell_sums[out.cell_of_row[r]].mi;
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

std::vector<ContingencyView> contingency_views(const MergeProblem& problem,
                                               const mining::ResultList& list,
                                               const mining::AttributeNames& names, int count,
                                               int axis_cells) {
  std::vector<ContingencyView> views;
  const int shown = std::min(count, list.result_count);
  if (shown <= 0) return views;
  MergeWorker worker;
  worker.allocate(problem);
  for (int i = 0; i < shown; ++i) {
    views.push_back(contingency_view(problem, worker, list.results[i], i + 1, names, axis_cells));
  }
  return views;
}

}  // namespace pairmerge
