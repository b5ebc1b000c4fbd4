// The ranked result list with its covering screens.
#include "engine/result_list.h"

#include <algorithm>

namespace mining {

// Keeps a bounded list of records ranked by descending mi. A caller sizes it with allocate, fills
// the candidate's sizes and lists in place, and calls offer_candidate, which tests admission, runs
// both covering screens and then inserts by shifting. Records are overwritten through copy_from,
// so their lists keep the length allocate gave them, and result_count alone separates results from
// spares.
void ResultRecord::allocate(int left_capacity, int right_capacity) {
  x_attrs.assign(left_capacity, 0);
  x_low.assign(left_capacity, 0.0);
  x_high.assign(left_capacity, 0.0);
  y_attrs.assign(right_capacity, 0);
  y_low.assign(right_capacity, 0.0);
  y_high.assign(right_capacity, 0.0);
  x_size = 0;
  y_size = 0;
}

void ResultRecord::copy_from(const ResultRecord& other) {
  x_size = other.x_size;
  y_size = other.y_size;
  // Only the used prefix is written: the target's lists must already be long enough, and entries
  // past the sizes keep old values.
  std::copy_n(other.x_attrs.begin(), x_size, x_attrs.begin());
  std::copy_n(other.x_low.begin(), x_size, x_low.begin());
  std::copy_n(other.x_high.begin(), x_size, x_high.begin());
  std::copy_n(other.y_attrs.begin(), y_size, y_attrs.begin());
  std::copy_n(other.y_low.begin(), y_size, y_low.begin());
  std::copy_n(other.y_high.begin(), y_size, y_high.begin());
  mi = other.mi;
  ratio = other.ratio;
  entropy = other.entropy;
  recall = other.recall;
  opp_recall = other.opp_recall;
  allconf = other.allconf;
  p = other.p;
  joint_weight = other.joint_weight;
  x_weight = other.x_weight;
  y_weight = other.y_weight;
}

void ResultRecord::set_measures(const Measures& m) {
  mi = m.current_mi;
  ratio = m.current_ratio;
  entropy = m.current_entropy;
  recall = m.current_recall;
  opp_recall = m.current_opp_recall;
  allconf = m.current_allconf;
  p = m.current_p;
  joint_weight = m.current_joint_weight;
  x_weight = m.current_x_weight;
  y_weight = m.current_y_weight;
}

namespace {

// True when every attribute of the inner list occurs in the outer list (ascending lists).
bool contains_all(const std::vector<int>& outer, int outer_size, const std::vector<int>& inner,
                  int inner_size) {
  int i = 0;
  int j = 0;
  while (j < inner_size) {
    if (i >= outer_size) return false;
    if (outer[i] < inner[j]) {
      ++i;
    } else if (outer[i] == inner[j]) {
      ++i;
      ++j;
    } else {
      // Both lists ascend, so later outer attributes are larger still: outer {1, 3} against inner
      // {2} skips 1, then fails at 3.
      return false;
    }
  }
  return true;
}

// True when, on every attribute the two lists share, the outer interval contains the inner
// one; the walk stops at the first attribute whose intervals fail.
bool intervals_contain(const std::vector<int>& outer_attrs, const std::vector<double>& outer_low,
                       const std::vector<double>& outer_high, int outer_size,
                       const std::vector<int>& inner_attrs, const std::vector<double>& inner_low,
                       const std::vector<double>& inner_high, int inner_size) {
  int i = 0;
  int j = 0;
  while (i < outer_size && j < inner_size) {
    if (outer_attrs[i] < inner_attrs[j]) {
      ++i;
    } else if (outer_attrs[i] > inner_attrs[j]) {
      ++j;
    } else {
      // The negated test also makes a NaN bound fail.
      if (!(outer_low[i] <= inner_low[j] && outer_high[i] >= inner_high[j])) return false;
      ++i;
      ++j;
    }
  }
  return true;
}

}  // namespace

bool ResultRecord::covers(const ResultRecord& other) const {
  if (x_size < other.x_size) return false;
  if (!contains_all(x_attrs, x_size, other.x_attrs, other.x_size)) return false;
  if (y_size < other.y_size) return false;
  if (!contains_all(y_attrs, y_size, other.y_attrs, other.y_size)) return false;
  // Attributes found on one side only are skipped by this walk, so its answer means coverage only
  // after the subset checks above.
  if (!intervals_contain(x_attrs, x_low, x_high, x_size, other.x_attrs, other.x_low,
                         other.x_high, other.x_size)) {
    return false;
  }
  return intervals_contain(y_attrs, y_low, y_high, y_size, other.y_attrs, other.y_low,
                           other.y_high, other.y_size);
}

void ResultList::allocate(int capacity, int left_count, int right_count) {
  number_of_result = capacity;
  left_capacity_ = left_count;
  right_capacity_ = right_count;
  results.clear();
  results.shrink_to_fit();
  result_count = 0;
  // The budget applies here as well, so allocate can throw ResultListFull when record_budget is
  // already set.
  for (int k = 0; k < std::min(capacity, kInitialRecords); ++k) ensure_record(k);
  candidate.allocate(left_count, right_count);
}

std::int64_t ResultList::record_bytes(int left_capacity, int right_capacity) {
  // Six lists, each a heap block with its header, of an attribute and two bounds per entry.
  constexpr std::int64_t kBlockOverhead = 16;
  constexpr std::int64_t kEntryBytes = sizeof(int) + 2 * sizeof(double);
  constexpr std::int64_t kArrayShare = 3 * static_cast<std::int64_t>(sizeof(ResultRecord));
  // With a 4-byte int and 8-byte doubles, capacities 3 and 2 give 5 * 20 + 96 bytes plus the array
  // share.
  return kArrayShare + 6 * kBlockOverhead +
         kEntryBytes * (static_cast<std::int64_t>(std::max(left_capacity, 0)) +
                        std::max(right_capacity, 0));
}

void ResultList::ensure_record(int index) {
  while (static_cast<int>(results.size()) <= index) {
    const auto records = static_cast<std::int64_t>(results.size());
    if (record_budget > 0 &&
        (records + 1) * record_bytes(left_capacity_, right_capacity_) > record_budget) {
      throw ResultListFull(static_cast<int>(records));
    }
    // The budget was checked before this growth, so a throw leaves the existing records as they
    // were.
    results.emplace_back();
    results.back().allocate(left_capacity_, right_capacity_);
  }
}

void ResultList::remove_at(int index) {
  for (int k = index; k + 1 < result_count; ++k) results[k].copy_from(results[k + 1]);
  --result_count;
}

bool ResultList::screen_covering(double mi) {
  int i = 0;
  while (i < result_count) {
    if (!results[i].covers(candidate)) {
      ++i;
      continue;
    }
    // On equal mi the covering result gives way here, while screen_covered rejects the candidate,
    // so the narrower one wins a tie. An exact duplicate therefore replaces its stored twin.
    if (mi < results[i].mi) return true;
    // The next result has moved into slot i, so i must not advance.
    remove_at(i);
  }
  return false;
}

bool ResultList::screen_covered(double mi) {
  int i = 0;
  while (i < result_count) {
    if (!candidate.covers(results[i])) {
      ++i;
      continue;
    }
    if (mi <= results[i].mi) return true;
    remove_at(i);
  }
  return false;
}

void ResultList::offer_candidate(const Measures& m) {
  if (!admits(m.current_mi)) return;
  if (screen_covering(m.current_mi)) return;
  if (screen_covered(m.current_mi)) return;
  // Finds the first entry with lower mi: 0.5 offered to {0.9, 0.5, 0.2} gets q = 2.
  int q = 0;
  while (q < result_count && !(m.current_mi > results[q].mi)) ++q;
  // Growing may reallocate results, so this comes before the reference to the entry is taken; it
  // also throws before any shifting starts.
  if (result_count < number_of_result) ensure_record(result_count);
  for (int k = result_count; k > q; --k) {
    // Runs from the back so nothing is overwritten before it is copied. In a full list of 3 with q
    // = 1, k = 3 is skipped and k = 2 overwrites the last entry.
    if (k < number_of_result) results[k].copy_from(results[k - 1]);
  }
  ResultRecord& entry = results[q];
  entry.copy_from(candidate);
  // Must follow copy_from, which brings along whatever measures the candidate record holds.
  entry.set_measures(m);
  if (result_count < number_of_result) ++result_count;
}

void ResultList::release() {
  // Swapping with an empty vector frees the storage, which clear would keep. The candidate loses
  // its lists too, so allocate must run before the next use.
  std::vector<ResultRecord>().swap(results);
  candidate = ResultRecord{};
  result_count = 0;
}

}  // namespace mining
