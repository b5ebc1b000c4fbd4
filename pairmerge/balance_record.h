// What the balancing search of one pair saw: its merges and the differences at checkpoints.
#pragma once

#include <utility>
#include <vector>

namespace pairmerge {

// Which side of the pair a merge joined.
enum class Side : unsigned char { kX, kY };

// What the balancing search saw: every merge in order, and at each checkpoint (the start
// and the end of every run of merges on one side) the merges made so far and the difference
// of the two scores. A search may hold, instead of the exact difference, a lower bound of it
// that lies above the best difference it found; such a checkpoint is never the measured one.
struct BalanceRecord {
  std::vector<Side> merges;
  std::vector<int> checkpoint_merges;
  std::vector<double> checkpoint_difference;
  double best = 0.0;
  // The attribute of every merge, and each attribute's merged gaps when the search ended
  // (attribute, count); both empty when not recorded. With them the measured state is reached
  // by undoing or redoing the merges of each attribute instead of repeating the search's.
  std::vector<int> merged_attribute;
  std::vector<std::pair<int, int>> end_merge_count;

  // Empties the record for a new search.
  void clear();
};

}  // namespace pairmerge
