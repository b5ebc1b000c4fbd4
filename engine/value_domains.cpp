// Distinct values, value groups, normalisation and gap order of every attribute.
#include "engine/value_domains.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/table.h"

namespace mining {

namespace {

// Widest span of whole values, relative to the rows, that is indexed by a table of flags
// instead of a search.
constexpr double kDenseSpanPerRow = 4.0;

// The distinct values of column (strictly ascending; 0.0 and -0.0 are one value) and, per
// row, the index of its value among them. Whole values within a span not much wider than
// the rows (codes, counts, document numbers) are placed through a table of flags; any
// other column through a sorted copy and a binary search per row.
void index_values(const std::vector<double>& column, std::vector<double>& distinct,
                  std::vector<int>& row_value) {
  const std::size_t rows = column.size();
  distinct.clear();
  if (rows == 0) return;
  double low = column[0];
  double high = column[0];
  bool whole = true;
  for (const double v : column) {
    low = std::min(low, v);
    high = std::max(high, v);
    whole = whole && v == std::trunc(v);
  }
  if (whole && high - low <= kDenseSpanPerRow * static_cast<double>(rows) + 1024.0) {
    const std::size_t span = static_cast<std::size_t>(high - low) + 1;
    std::vector<int> slot(span, -1);
    for (const double v : column) slot[static_cast<std::size_t>(v - low)] = 0;
    for (std::size_t k = 0; k < span; ++k) {
      if (slot[k] < 0) continue;
      slot[k] = static_cast<int>(distinct.size());
      distinct.push_back(low + static_cast<double>(k));
    }
    for (std::size_t r = 0; r < rows; ++r) {
      row_value[r] = slot[static_cast<std::size_t>(column[r] - low)];
    }
    return;
  }
  // The sorted copy is as long as the column; the domain keeps only its distinct values.
  std::vector<double> sorted = column;
  std::sort(sorted.begin(), sorted.end());
  distinct.assign(sorted.begin(), std::unique(sorted.begin(), sorted.end()));
  for (std::size_t r = 0; r < rows; ++r) {
    row_value[r] = static_cast<int>(
        std::lower_bound(distinct.begin(), distinct.end(), column[r]) - distinct.begin());
  }
}

}  // namespace

void build_value_domains(const Table& t, ValueDomains& d) {
  d.absent_rows_implicit = false;
  d.distinct_count.assign(t.attribute_count, 0);
  d.distinct_values.assign(t.attribute_count, {});
  d.value_groups.assign(t.attribute_count, {});
  d.row_value.assign(t.attribute_count, std::vector<int>(t.row_count, 0));

  // Each group lists its rows ascending, and takes the value of its lowest row (so a group
  // of 0.0 and -0.0 is written as the first of them in the table).
  std::vector<double> column(t.row_count);
  for (int a = 0; a < t.attribute_count; ++a) {
    for (int r = 0; r < t.row_count; ++r) column[r] = t.rows[r][a];
    std::vector<double>& values = d.distinct_values[a];
    std::vector<int>& row_value = d.row_value[a];
    index_values(column, values, row_value);
    std::vector<ValueGroup>& groups = d.value_groups[a];
    groups.resize(values.size());
    for (int r = 0; r < t.row_count; ++r) ++groups[row_value[r]].row_count;
    for (ValueGroup& group : groups) group.rows.reserve(group.row_count);
    for (int r = 0; r < t.row_count; ++r) groups[row_value[r]].rows.push_back(r);
    for (std::size_t k = 0; k < groups.size(); ++k) {
      groups[k].value = column[groups[k].rows.front()];
      values[k] = groups[k].value;
    }
    d.distinct_count[a] = static_cast<int>(values.size());
  }
}

void build_transaction_domains(const Table& t, ValueDomains& d) {
  build_transaction_domains(t, t.attribute_count, d);
}

void build_transaction_domains(const Table& t, int attributes, ValueDomains& d) {
  d.absent_rows_implicit = true;
  d.distinct_count.assign(attributes, 2);
  d.distinct_values.assign(attributes, std::vector<double>{0.0, 1.0});
  d.value_groups.assign(attributes, std::vector<ValueGroup>(2));
  d.row_value.clear();

  // Rows hold their attribute numbers ascending and without repeats, so one pass over the
  // rows lists each attribute's present rows in ascending order; a first pass counts them,
  // so that every list is allocated once at its size.
  std::vector<int> present_rows(static_cast<std::size_t>(attributes), 0);
  for (int r = 0; r < t.row_count; ++r) {
    const std::vector<double>& row = t.rows[r];
    const int k = static_cast<int>(row[0]);
    for (int j = 1; j <= k; ++j) ++present_rows[static_cast<int>(row[j])];
  }
  for (int a = 0; a < attributes; ++a) d.value_groups[a][1].rows.reserve(present_rows[a]);
  for (int r = 0; r < t.row_count; ++r) {
    const std::vector<double>& row = t.rows[r];
    const int k = static_cast<int>(row[0]);
    for (int j = 1; j <= k; ++j) {
      d.value_groups[static_cast<int>(row[j])][1].rows.push_back(r);
    }
  }
  for (int a = 0; a < attributes; ++a) {
    ValueGroup& present = d.value_groups[a][1];
    present.row_count = static_cast<int>(present.rows.size());
    present.value = 1.0;
    ValueGroup& absent = d.value_groups[a][0];
    absent.row_count = t.row_count - present.row_count;
    absent.value = 0.0;
  }
}

void normalise_domains(ValueDomains& d) {
  const int attribute_count = static_cast<int>(d.distinct_values.size());
  d.normalised_values.assign(attribute_count, {});
  for (int a = 0; a < attribute_count; ++a) {
    const std::vector<double>& values = d.distinct_values[a];
    if (values.empty()) continue;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double min = *lowest;
    const double range = *highest - min;
    std::vector<double>& normalised = d.normalised_values[a];
    normalised.resize(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) normalised[k] = (values[k] - min) / range;
  }
}

namespace {

int partition_gaps(std::vector<GapRecord>& gaps, int lo, int hi) {
  const int mid = (lo + hi) / 2;
  std::swap(gaps[lo], gaps[mid]);
  const double pivot = gaps[lo].gap;
  int last = lo;
  for (int i = lo + 1; i <= hi; ++i) {
    if (gaps[i].gap < pivot) {
      ++last;
      std::swap(gaps[last], gaps[i]);
    }
  }
  std::swap(gaps[lo], gaps[last]);
  return last;
}

}  // namespace

void sort_gaps(std::vector<GapRecord>& gaps, int lo, int hi) {
  // The ranges left to sort are disjoint, so an explicit stack visits the same partitions
  // as the recursion would, without its depth on unlucky inputs.
  std::vector<std::pair<int, int>> pending{{lo, hi}};
  while (!pending.empty()) {
    auto [low, high] = pending.back();
    pending.pop_back();
    while (low < high) {
      const int p = partition_gaps(gaps, low, high);
      pending.emplace_back(low, p - 1);
      low = p + 1;
    }
  }
}

void order_gaps(const AttributePartition& attributes, ValueDomains& d) {
  const int attribute_count = static_cast<int>(d.distinct_count.size());
  d.gap_order.assign(attribute_count, {});
  for (int a = 0; a < attribute_count; ++a) {
    if (attributes.is_categorical(a)) continue;
    const int n = d.distinct_count[a];
    if (n < 2) continue;
    std::vector<GapRecord>& gaps = d.gap_order[a];
    gaps.resize(n - 1);
    const std::vector<double>& normalised = d.normalised_values[a];
    for (int k = 1; k < n; ++k) gaps[k - 1] = {normalised[k] - normalised[k - 1], k - 1};
    if (n >= 3) sort_gaps(gaps, 0, n - 2);
  }
}

}  // namespace mining
