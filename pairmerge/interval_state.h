// Interval state of pairmerge: merge progress, interval links, and the shared row list of
// every interval of the pair being evaluated.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace pairmerge {

// The row list of the interval that holds one distinct value. All values of one interval
// share the very same list; the list's identity is the interval's identity.
struct IntervalRows {
  int row_count = 0;
  const std::vector<int>* rows = nullptr;  // ascending, in list_pool; null when not built
};

struct IntervalState {
  // Per attribute: leading gap_order entries merged so far (distinct_count for categorical).
  std::vector<int> merge_count;
  // Per attribute, per value: 0 = nothing follows, k > 0 = value k follows in the interval,
  // -1 = last value of an interval of two or more values.
  std::vector<std::vector<int>> next_in_interval;
  // Per attribute, per value: nonzero once joined to the value directly below it.
  std::vector<std::vector<unsigned char>> absorbed;
  // Per attribute, per value.
  std::vector<std::vector<IntervalRows>> interval_rows;
  // The row lists of the pair's intervals: the first lists_in_use entries are in use. The
  // lists keep their storage from pair to pair, and a deque keeps them in place as it grows.
  std::deque<std::vector<int>> list_pool;
  std::size_t lists_in_use = 0;
  // Scratch of a build, per value of the attribute at hand: its interval's list, or null.
  std::vector<std::vector<int>*> list_of_value;
};

}  // namespace pairmerge
