// Committing evaluated pairs to the result list and the console in row order.
#include "pairmerge/merge_sink.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/null_stream.h"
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
bool fill_side(std::span<const double> row, const std::vector<int>& set, const double* low,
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

// The states of a cell's last offer during a pair's commit.
constexpr unsigned char kNotOffered = 0;
constexpr unsigned char kRejected = 1;  // turned away by the screens
constexpr unsigned char kStored = 2;    // stored, or its stored twin moved, behind its equals

// Per attribute: checked, a distinct value that is NaN, a column holding both 0 and -0.
constexpr unsigned char kAttributeChecked = 1;
constexpr unsigned char kNanValue = 2;
constexpr unsigned char kBothZeros = 4;

unsigned char attribute_flags(MergeSink& sink, const mining::Table& table,
                              const mining::ValueDomains& domains, int a) {
  if (sink.checked_table != &table || sink.attribute_flags.size() != domains.distinct_values.size()) {
    sink.checked_table = &table;
    sink.attribute_flags.assign(domains.distinct_values.size(), 0);
  }
  unsigned char& flags = sink.attribute_flags[a];
  if (flags != 0) return flags;
  flags = kAttributeChecked;
  for (double v : domains.distinct_values[a]) {
    if (std::isnan(v)) flags |= kNanValue;
  }
  bool positive_zero = false;
  bool negative_zero = false;
  for (int r = 0; r < table.row_count; ++r) {
    const double v = table.rows[r][a];
    if (v != 0.0) continue;
    (std::signbit(v) ? negative_zero : positive_zero) = true;
  }
  if (positive_zero && negative_zero) flags |= kBothZeros;
  return flags;
}

// When an offer of a cell may be skipped as a repeat of the cell's last offer in the pair.
//
// The cells of a by-cell outcome share the pair's attributes and differ in the interval of
// at least one of them, and the intervals of an attribute are disjoint: no cell covers
// another. So between two offers of one cell, the other cells' offers insert entries that
// neither cover it nor are covered by it; they change its fate only by removing entries
// (through the screens) or by moving entries of its mi. Every row of a cell makes a
// candidate with the same numbers (its value lies in the cell's intervals) unless a value
// is NaN, and with the same bits unless the column holds both signs of zero.
// - rejections: a cell turned away by the screens is turned away again, changing nothing,
//   while no entry was removed by a screen since (the entry that turned it away is still
//   there, and the ones the first offer removed are gone). A full list that drops its last
//   entry keeps entries of at least that mi, which the cell's mi does not beat.
// - twins: a cell stored (or moved) behind its equals stays there, and offering it again
//   with the same bits changes nothing, while the list did not change at all.
// Both need the list ordered by mi, so neither holds once a NaN mi is about.
struct RepeatRules {
  bool rejections = false;
  bool twins = false;
};

RepeatRules repeat_rules(MergeSink& sink, const PairOutcome& outcome, const mining::Table& table,
                         const mining::ValueDomains& domains) {
  RepeatRules rules;
  if (outcome.plain_offers || !outcome.bounds_by_interval) return rules;
  const mining::ResultList& list = sink.result_list;
  for (int i = 0; i < list.result_count; ++i) {
    const double mi = list.results[i].mi;
    if (std::isnan(mi) || (i > 0 && list.results[i - 1].mi < mi)) return rules;
  }
  rules.rejections = true;
  rules.twins = true;
  const auto check = [&](const std::vector<int>& set) {
    for (int i = 1; i <= set[0]; ++i) {
      const unsigned char flags = attribute_flags(sink, table, domains, set[i]);
      if ((flags & kNanValue) != 0) rules.rejections = false;
      if ((flags & (kNanValue | kBothZeros)) != 0) rules.twins = false;
    }
  };
  check(outcome.x);
  check(outcome.y);
  if (!rules.rejections) rules.twins = false;
  return rules;
}

}  // namespace

void PairOutcome::set_cells(std::vector<int>& cells, int count, bool keep) {
  const std::size_t rows = cells.size();
  if (count > 1 << 16) {
    cell_bytes = 4;
    if (keep) {
      cell_of_row.assign(cells.begin(), cells.end());
    } else {
      cell_of_row.swap(cells);
    }
    return;
  }
  cell_bytes = count > 1 << 8 ? 2 : 1;
  packed_cells.resize(rows * static_cast<std::size_t>(cell_bytes));
  if (cell_bytes == 1) {
    for (std::size_t r = 0; r < rows; ++r) packed_cells[r] = static_cast<unsigned char>(cells[r]);
  } else {
    for (std::size_t r = 0; r < rows; ++r) {
      const auto c = static_cast<std::uint16_t>(cells[r]);
      std::memcpy(packed_cells.data() + 2 * r, &c, sizeof c);
    }
  }
  if (!keep) std::vector<int>().swap(cell_of_row);
}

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
    // A quiet run's markers would only be dropped: they are not made.
    if (!mining::discards(*sink.console)) {
      write_row_text(*sink.console, row_count, m, k, sink.row_text);
    }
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
  // Fills the candidate of row r in cell; false when a side reaches kExcludedValue (the
  // sizes then say how far it got).
  const auto fill_candidate = [&](int r, int cell) {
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
    const std::span<const double> row = table.rows[r];
    if (!fill_side(row, outcome.x, low, high, c.x_attrs, c.x_low, c.x_high)) return false;
    c.x_size = m;
    if (!fill_side(row, outcome.y, low + m, high + m, c.y_attrs, c.y_low, c.y_high)) return false;
    c.y_size = k;
    return true;
  };
  RepeatRules repeats = repeat_rules(sink, outcome, table, domains);
  if (repeats.rejections) {
    const std::size_t cells = outcome.cell_sums.size();
    if (sink.offer_state.size() < cells) {
      sink.offer_state.resize(cells);
      sink.offer_stamp.resize(cells);
    }
    std::fill_n(sink.offer_state.begin(), cells, kNotOffered);
  }
  // Counts of the list's changes (insertions, moves, removals) and of its removals alone
  // during the pair: the stamps of the cells' last offers.
  long long changes = 0;
  long long removals = 0;
  for (int r = 0; r < row_count; ++r) {
    const int cell = outcome.cell(r);
    const PairOutcome::CellSums& sums = outcome.cell_sums[cell];
    c.x_size = 0;
    c.y_size = 0;
    if (!list.admits(sums.mi) || outcome.cell_excluded[cell] != 0) continue;
    if (repeats.rejections) {
      // The offer this row would make is the last one of its cell again, to a list that has
      // not changed in any way that could change its fate (see repeat_rules): it would leave
      // the list as it is. Only the candidate is filled, as the offer would leave it.
      const unsigned char state = sink.offer_state[cell];
      const long long stamp = sink.offer_stamp[cell];
      if ((state == kRejected && stamp == removals) ||
          (state == kStored && repeats.twins && stamp == changes)) {
        if (r + 1 == row_count) fill_candidate(r, cell);
        continue;
      }
    }
    if (!fill_candidate(r, cell)) continue;
    mining::Measures measures;
    measures.current_mi = sums.mi;
    set_cell_measures(measures, sums.joint_weight, sums.x_weight, sums.y_weight, total);
    if (outcome.plain_offers) {
      list.offer_candidate(measures);
      continue;
    }
    if (std::isnan(sums.mi)) {
      // The list's order by mi no longer holds: every offer from here on is made in full.
      repeats.rejections = false;
      repeats.twins = false;
    }
    const TwinOffer twin = reoffer_twin(list, measures);
    if (twin != TwinOffer::kNoTwin) {
      if (twin == TwinOffer::kMoved) ++changes;
      if (repeats.rejections) {
        sink.offer_state[cell] = kStored;
        sink.offer_stamp[cell] = changes;
      }
      continue;
    }
    if (!repeats.rejections) {
      list.offer_candidate(measures);
      continue;
    }
    // No twin was stored, so the candidate was stored exactly when the list holds one now.
    // A turned-away offer removed entries exactly when the count fell; a stored one may have
    // removed some behind a count that stayed, so it counts as a removal.
    const int stored = list.result_count;
    list.offer_candidate(measures);
    if (holds_twin(list, measures)) {
      ++removals;
      ++changes;
      sink.offer_state[cell] = kStored;
      sink.offer_stamp[cell] = changes;
    } else {
      if (list.result_count != stored) {
        ++removals;
        ++changes;
      }
      sink.offer_state[cell] = kRejected;
      sink.offer_stamp[cell] = removals;
    }
  }
}

}  // namespace pairmerge
