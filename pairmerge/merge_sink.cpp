// Committing evaluated pairs to the result list and the console in row order.
#include "pairmerge/merge_sink.h"

#include <algorithm>
#include <iostream>

#include "engine/table.h"
#include "engine/value_domains.h"
#include "pairmerge/cell_measure.h"
#include "pairmerge/cell_offer.h"

namespace pairmerge {

namespace {

// Console text collected before it is handed to the stream.
constexpr std::size_t kConsoleChunk = 1 << 16;

// Fills one side of the candidate for row r from its cell's interval bounds: each bound
// widened to the row's own value (which tells 0 from -0 as the row holds it). False when
// the side reaches kExcludedValue.
bool fill_side(const std::vector<double>& row, const std::vector<int>& set, const double* low,
               const double* high, std::vector<int>& attrs, std::vector<double>& lows,
               std::vector<double>& highs) {
  for (int i = 0; i < set[0]; ++i) {
    const int a = set[i + 1];
    const double v = row[a];
    const double lo = std::min(v, low[i]);
    const double hi = std::max(v, high[i]);
    if (hi == mining::kExcludedValue) return false;
    attrs[i] = a;
    lows[i] = lo;
    highs[i] = hi;
  }
  return true;
}

}  // namespace

void PairOutcome::size_cells(int cells) {
  const std::size_t width = static_cast<std::size_t>(x[0] + y[0]);
  const std::size_t count = static_cast<std::size_t>(cells);
  cell_sums.resize(count);
  cell_excluded.assign(count, 0);
  if (bounds_by_interval) {
    cell_low.clear();
    cell_high.clear();
  } else {
    cell_low.resize(count * width);
    cell_high.resize(count * width);
  }
}

MergeSink::MergeSink() : console(&std::cout), errors(&std::cerr) {}

void write_row_text(std::ostream& out, int row_count, int m, int k, RowText& text) {
  if (text.m != m || text.k != k || text.markers.empty()) {
    // The markers of as many rows as fit a chunk (at least one row), built once per size.
    text.m = m;
    text.k = k;
    const std::string markers = row_markers(m, k);
    text.marker_length = markers.size();
    const std::size_t rows =
        markers.empty() ? 1 : std::max<std::size_t>(1, kConsoleChunk / markers.size());
    text.rows_per_block = static_cast<int>(std::min<std::size_t>(rows, kRowMarkStep));
    text.markers.clear();
    for (int i = 0; i < text.rows_per_block; ++i) text.markers += markers;
  }
  for (int r = 0; r < row_count;) {
    // A "row:" mark, then the markers of the rows up to the next mark.
    out << "row:" << r << '\t';
    const int end = std::min(row_count, r + kRowMarkStep);
    while (r < end) {
      const int rows = std::min(end - r, text.rows_per_block);
      out.write(text.markers.data(),
                static_cast<std::streamsize>(text.marker_length * static_cast<std::size_t>(rows)));
      r += rows;
    }
  }
}

void commit_cells(MergeSink& sink, const PairOutcome& outcome, const mining::Table& table,
                  const mining::ValueDomains& domains) {
  const int row_count = table.row_count;
  const int m = outcome.x[0];
  const int k = outcome.y[0];
  if (outcome.standard_text) {
    write_row_text(*sink.console, row_count, m, k, sink.row_text);
  } else {
    *sink.console << outcome.text;
  }
  mining::ResultList& list = sink.result_list;
  mining::ResultRecord& c = list.candidate;
  const std::size_t width = static_cast<std::size_t>(m + k);
  const double total = static_cast<double>(table.total_weight);
  if (!outcome.plain_offers && !list.admits(outcome.best_cell_mi)) {
    // The list is full and beats every cell: no row is offered and the list stays as it is;
    // the candidate ends as after the rows' loop.
    if (row_count > 0) {
      c.x_size = 0;
      c.y_size = 0;
    }
    return;
  }
  std::vector<double>& bounds_low = sink.bounds_low;
  std::vector<double>& bounds_high = sink.bounds_high;
  for (int r = 0; r < row_count; ++r) {
    const int cell = outcome.cell_of_row[r];
    const PairOutcome::CellSums& sums = outcome.cell_sums[cell];
    c.x_size = 0;
    c.y_size = 0;
    if (!list.admits(sums.mi) || outcome.cell_excluded[cell] != 0) continue;
    const double* low = nullptr;
    const double* high = nullptr;
    if (outcome.bounds_by_interval) {
      // The row's interval on every attribute of the pair.
      bounds_low.resize(width);
      bounds_high.resize(width);
      for (std::size_t p = 0; p < width; ++p) {
        const int a = p < static_cast<std::size_t>(m) ? outcome.x[p + 1] : outcome.y[p - m + 1];
        const int interval = outcome.interval_of_value[p][domains.row_value[a][r]];
        bounds_low[p] = outcome.interval_low[p][interval];
        bounds_high[p] = outcome.interval_high[p][interval];
      }
      low = bounds_low.data();
      high = bounds_high.data();
    } else {
      low = outcome.cell_low.data() + width * static_cast<std::size_t>(cell);
      high = outcome.cell_high.data() + width * static_cast<std::size_t>(cell);
    }
    const std::vector<double>& row = table.rows[r];
    if (!fill_side(row, outcome.x, low, high, c.x_attrs, c.x_low, c.x_high)) continue;
    c.x_size = m;
    if (!fill_side(row, outcome.y, low + m, high + m, c.y_attrs, c.y_low, c.y_high)) continue;
    c.y_size = k;
    mining::Measures measures;
    measures.current_mi = sums.mi;
    set_cell_measures(measures, sums.joint_weight, sums.x_weight, sums.y_weight, total);
    if (!outcome.plain_offers && reoffer_stored_twin(list, measures)) continue;
    list.offer_candidate(measures);
  }
}

}  // namespace pairmerge
