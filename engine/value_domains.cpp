// Distinct values, value groups, normalisation and gap order of every attribute.
#include "engine/value_domains.h"

#include <algorithm>
#include <utility>

#include "engine/table.h"

namespace mining {

void build_value_domains(const Table& t, ValueDomains& d) {
  d.absent_rows_implicit = false;
  d.distinct_count.assign(t.attribute_count, 0);
  d.distinct_values.assign(t.attribute_count, {});
  d.value_groups.assign(t.attribute_count, {});
  d.row_value.assign(t.attribute_count, std::vector<int>(t.row_count, 0));

  // Sorting (value, row) pairs lists every run of equal values with its rows ascending.
  // A run of equal values (0.0 and -0.0 compare equal) takes the value of its lowest row.
  std::vector<std::pair<double, int>> column(t.row_count);
  for (int a = 0; a < t.attribute_count; ++a) {
    for (int r = 0; r < t.row_count; ++r) column[r] = {t.rows[r][a], r};
    std::sort(column.begin(), column.end(), [](const auto& p, const auto& q) {
      if (p.first < q.first) return true;
      if (q.first < p.first) return false;
      return p.second < q.second;
    });
    std::vector<double>& values = d.distinct_values[a];
    std::vector<ValueGroup>& groups = d.value_groups[a];
    std::vector<int>& row_value = d.row_value[a];
    int start = 0;
    while (start < t.row_count) {
      int end = start + 1;
      while (end < t.row_count && column[end].first == column[start].first) ++end;
      ValueGroup group;
      group.value = column[start].first;
      group.row_count = end - start;
      group.rows.reserve(group.row_count);
      const int index = static_cast<int>(values.size());
      for (int k = start; k < end; ++k) {
        group.rows.push_back(column[k].second);
        row_value[column[k].second] = index;
      }
      values.push_back(group.value);
      groups.push_back(std::move(group));
      start = end;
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
  // rows lists each attribute's present rows in ascending order.
  for (int r = 0; r < t.row_count; ++r) {
    const std::vector<double>& row = t.rows[r];
    const int k = static_cast<int>(row[0]);
    for (int j = 1; j <= k; ++j) {
      d.value_groups[static_cast<int>(row[j])][1].rows.push_back(r);
    }
  }
  for (int a = 0; a < attributes; ++a) {
    ValueGroup& present = d.value_groups[a][1];
    present.rows.shrink_to_fit();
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
