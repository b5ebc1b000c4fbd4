// Distinct values, value groups, normalisation and gap order of every attribute.
#include "engine/value_domains.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/table.h"
#include "engine/thread_start.h"

namespace mining {

namespace {

// Widest span of whole values, relative to the rows, that is indexed by a table of flags
// instead of a search.
constexpr double kDenseSpanPerRow = 4.0;

// Whether v is a whole number (an infinity counts as one, a NaN does not): v == trunc(v),
// without a call. Below 2^52, adding 2^52 rounds away the fraction; above, every double is
// whole.
bool is_whole(double v) {
  constexpr double kWholeFrom = 0x1p52;
  const double magnitude = std::fabs(v);
  return magnitude >= kWholeFrom || (magnitude + kWholeFrom) - kWholeFrom == magnitude;
}

// Columns of at most this many distinct values are indexed through a hash of their values.
constexpr std::size_t kHashedDistinct = 1024;

// index_values for a column of few distinct values (kHashedDistinct at most) and no NaN: each
// value found through a hash of its bits (0.0 and -0.0 taken as one), the few distinct values
// sorted, and the rows given their values' places. False, with nothing decided, for any
// other column.
bool index_few_values(const std::vector<double>& column, std::vector<double>& distinct,
                      std::vector<int>& row_value) {
  constexpr std::size_t kSlots = 2 * kHashedDistinct;  // a power of two, at most half full
  constexpr int kSlotBits = 11;
  static_assert(std::size_t{1} << kSlotBits == kSlots);
  std::vector<std::uint64_t> keys(kSlots);
  std::vector<int> first_seen(kSlots, -1);  // per slot, the value's place in found; -1: empty
  std::vector<double> found;
  const std::size_t rows = column.size();
  for (std::size_t r = 0; r < rows; ++r) {
    const double v = column[r] == 0.0 ? 0.0 : column[r];
    if (std::isnan(v)) return false;
    std::uint64_t key;
    std::memcpy(&key, &v, sizeof key);
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits));
    while (first_seen[slot] >= 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (first_seen[slot] < 0) {
      if (found.size() == kHashedDistinct) return false;
      keys[slot] = key;
      first_seen[slot] = static_cast<int>(found.size());
      found.push_back(v);
    }
    row_value[r] = first_seen[slot];
  }
  // The place of each value found among them all in ascending order.
  std::vector<int> order(found.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  std::sort(order.begin(), order.end(), [&found](int a, int b) { return found[a] < found[b]; });
  std::vector<int> place(found.size());
  distinct.resize(found.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    place[order[k]] = static_cast<int>(k);
    distinct[k] = found[order[k]];
  }
  for (std::size_t r = 0; r < rows; ++r) row_value[r] = place[row_value[r]];
  return true;
}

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
  for (const double v : column) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (high - low <= kDenseSpanPerRow * static_cast<double>(rows) + 1024.0 &&
      std::all_of(column.begin(), column.end(), is_whole)) {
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
  if (index_few_values(column, distinct, row_value)) return;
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

namespace {

// Fills the domain of attribute a from the table's rows, with column as scratch.
void build_value_domain(const Table& t, int a, std::vector<double>& column, ValueDomains& d) {
  // Each group lists its rows ascending, and takes the value of its lowest row (so a group
  // of 0.0 and -0.0 is written as the first of them in the table).
  column.resize(static_cast<std::size_t>(t.row_count));
  for (int r = 0; r < t.row_count; ++r) column[r] = t.rows[r][a];
  std::vector<double>& values = d.distinct_values[a];
  std::vector<int>& row_value = d.row_value[a];
  row_value.resize(static_cast<std::size_t>(t.row_count));
  index_values(column, values, row_value);
  std::vector<ValueGroup>& groups = d.value_groups[a];
  groups.resize(values.size());
  for (int r = 0; r < t.row_count; ++r) ++groups[row_value[r]].row_count;
  // Each list is made at its size, then filled through a cursor per group.
  std::vector<int*> cursors(groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    groups[k].rows.resize(static_cast<std::size_t>(groups[k].row_count));
    cursors[k] = groups[k].rows.data();
  }
  for (int r = 0; r < t.row_count; ++r) *cursors[row_value[r]]++ = r;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    groups[k].value = column[groups[k].rows.front()];
    values[k] = groups[k].value;
  }
  d.distinct_count[a] = static_cast<int>(values.size());
}

// Tables of fewer values than this are indexed on the calling thread alone.
constexpr long long kValuesWorthThreads = 1 << 16;

}  // namespace

void build_value_domains(const Table& t, ValueDomains& d, int threads) {
  d.absent_rows_implicit = false;
  d.distinct_count.assign(t.attribute_count, 0);
  d.distinct_values.assign(t.attribute_count, {});
  d.value_groups.assign(t.attribute_count, {});
  d.row_value.assign(t.attribute_count, {});

  // Attributes are independent: each is built whole by whichever thread takes it next, so
  // the domains are the same at every thread count.
  const long long values = static_cast<long long>(t.row_count) * t.attribute_count;
  const int helpers = values < kValuesWorthThreads
                          ? 0
                          : std::max(0, std::min(threads, t.attribute_count) - 1);
  std::atomic<int> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  const auto work = [&](int) {
    std::vector<double> column;
    try {
      for (int a = next++; a < t.attribute_count; a = next++) build_value_domain(t, a, column, d);
    } catch (...) {
      next = t.attribute_count;
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  // Helpers the system refuses leave their share to the others.
  std::vector<std::thread> started;
  if (helpers > 0) start_threads(started, helpers, work);
  work(0);
  for (std::thread& helper : started) helper.join();
  if (failure) std::rethrow_exception(failure);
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
  // so that every list is made once at its size and filled through a cursor.
  std::vector<int> present_rows(static_cast<std::size_t>(attributes), 0);
  for (int r = 0; r < t.row_count; ++r) {
    const std::span<const double> row = t.rows[r];
    const int k = static_cast<int>(row[0]);
    for (int j = 1; j <= k; ++j) ++present_rows[static_cast<int>(row[j])];
  }
  std::vector<int*> cursors(static_cast<std::size_t>(attributes));
  for (int a = 0; a < attributes; ++a) {
    std::vector<int>& rows = d.value_groups[a][1].rows;
    rows.resize(static_cast<std::size_t>(present_rows[a]));
    cursors[a] = rows.data();
  }
  for (int r = 0; r < t.row_count; ++r) {
    const std::span<const double> row = t.rows[r];
    const int k = static_cast<int>(row[0]);
    for (int j = 1; j <= k; ++j) *cursors[static_cast<int>(row[j])]++ = r;
  }
  for (int a = 0; a < attributes; ++a) {
    ValueGroup& present = d.value_groups[a][1];
    present.row_count = present_rows[a];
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

// Partitions gaps lo..hi around the middle entry; uniform tells whether every entry there
// equals the pivot.
int partition_gaps(std::vector<GapRecord>& gaps, int lo, int hi, bool& uniform) {
  const int mid = (lo + hi) / 2;
  std::swap(gaps[lo], gaps[mid]);
  const double pivot = gaps[lo].gap;
  int last = lo;
  bool same = true;
  for (int i = lo + 1; i <= hi; ++i) {
    same = same && gaps[i].gap == pivot;
    if (gaps[i].gap < pivot) {
      ++last;
      std::swap(gaps[last], gaps[i]);
    }
  }
  std::swap(gaps[lo], gaps[last]);
  uniform = same;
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
      bool uniform = false;
      const int p = partition_gaps(gaps, low, high, uniform);
      pending.emplace_back(low, p - 1);
      low = p + 1;
      if (uniform) {
        // Equal gaps (whole values one apart, say) leave nothing below the pivot: each
        // partition of what is left only swaps its first and middle entries and peels the
        // first off. Done directly, without the comparisons that would make this quadratic.
        for (; low < high; ++low) std::swap(gaps[low], gaps[(low + high) / 2]);
      }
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
