// Interval state of pairmerge: merge progress, interval links, and the shared row list of
// every interval of the pair being evaluated.
#pragma once

#include <memory>
#include <vector>

namespace pairmerge {

// The row list of the interval that holds one distinct value. All values of one interval
// share the very same list; the list's identity is the interval's identity.
struct IntervalRows {
  int row_count = 0;
  std::shared_ptr<const std::vector<int>> rows;  // ascending; null when not built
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
};

}  // namespace pairmerge
