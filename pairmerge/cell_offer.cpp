// Interval bounds of a row's cell, and the shortcut for a cell offered again.
#include "pairmerge/cell_offer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_side(int size, const std::vector<int>& attrs_a, const std::vector<double>& low_a,
               const std::vector<double>& high_a, const std::vector<int>& attrs_b,
               const std::vector<double>& low_b, const std::vector<double>& high_b) {
  for (int i = 0; i < size; ++i) {
    if (attrs_a[i] != attrs_b[i] || !same_bits(low_a[i], low_b[i]) ||
        !same_bits(high_a[i], high_b[i])) {
      return false;
    }
  }
  return true;
}

bool is_twin(const mining::ResultRecord& e, const mining::ResultRecord& c,
             const mining::Measures& m) {
  return e.x_size == c.x_size && e.y_size == c.y_size && same_bits(e.mi, m.current_mi) &&
         same_bits(e.ratio, m.current_ratio) && same_bits(e.entropy, m.current_entropy) &&
         same_bits(e.recall, m.current_recall) && same_bits(e.opp_recall, m.current_opp_recall) &&
         same_bits(e.allconf, m.current_allconf) && same_bits(e.p, m.current_p) &&
         same_bits(e.joint_weight, m.current_joint_weight) &&
         same_bits(e.x_weight, m.current_x_weight) && same_bits(e.y_weight, m.current_y_weight) &&
         same_side(c.x_size, e.x_attrs, e.x_low, e.x_high, c.x_attrs, c.x_low, c.x_high) &&
         same_side(c.y_size, e.y_attrs, e.y_low, e.y_high, c.y_attrs, c.y_low, c.y_high);
}

}  // namespace

bool row_bounds(const MergeProblem& problem, const MergeWorker& worker, int r,
                const std::vector<int>& set, double* low, double* high) {
  const mining::ValueDomains& d = problem.domains;
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    const std::vector<IntervalRows>& entries = worker.intervals.interval_rows[a];
    const std::vector<int>* list = entries[worker.cell.current_group[a]].rows;
    double lo = problem.table.rows[r][a];
    double hi = lo;
    for (int j = 0; j < d.distinct_count[a]; ++j) {
      if (entries[j].rows != list) continue;
      lo = std::min(lo, d.distinct_values[a][j]);
      hi = std::max(hi, d.distinct_values[a][j]);
    }
    if (hi == mining::kExcludedValue) return false;
    low[i - 1] = lo;
    high[i - 1] = hi;
  }
  return true;
}

bool reoffer_stored_twin(mining::ResultList& list, const mining::Measures& m) {
  return reoffer_twin(list, m) != TwinOffer::kNoTwin;
}

namespace {

// The entries of the list with the mi of m, [first, end) of its ordered records.
template <class Records>
auto equal_mi(Records& results, int count, double mi) {
  const auto begin = results.begin();
  const auto stored_end = begin + count;
  const auto first = std::partition_point(
      begin, stored_end, [mi](const mining::ResultRecord& e) { return e.mi > mi; });
  const auto end = std::partition_point(first, stored_end,
                                        [mi](const mining::ResultRecord& e) { return e.mi >= mi; });
  return std::make_pair(first, end);
}

}  // namespace

bool holds_twin(const mining::ResultList& list, const mining::Measures& m) {
  const auto [first, end] = equal_mi(list.results, list.result_count, m.current_mi);
  return std::any_of(first, end, [&](const mining::ResultRecord& e) {
    return is_twin(e, list.candidate, m);
  });
}

TwinOffer reoffer_twin(mining::ResultList& list, const mining::Measures& m) {
  // The list is ordered by non-increasing mi: [first, end) holds the entries of equal mi.
  const auto [first, end] = equal_mi(list.results, list.result_count, m.current_mi);
  for (auto it = first; it != end; ++it) {
    if (!is_twin(*it, list.candidate, m)) continue;
    // The twin holds the candidate's every bit: behind its equals already, it stays.
    if (it + 1 == end) return TwinOffer::kInPlace;
    // Move the twin behind the other entries of its mi, copying contents as the list does.
    for (auto next = it + 1; next != end; ++next) (next - 1)->copy_from(*next);
    (end - 1)->copy_from(list.candidate);
    (end - 1)->set_measures(m);
    return TwinOffer::kMoved;
  }
  return TwinOffer::kNoTwin;
}

}  // namespace pairmerge
