// What the balancing search of one pair saw: its merges and the differences at checkpoints.
#pragma once

#include <vector>

namespace pairmerge {

// Which side of the pair a merge joined.
enum class Side : unsigned char { kX, kY };

// What the balancing search saw: every merge in order, and at each checkpoint (the start
// and the end of every run of merges on one side) the merges made so far and the difference
// of the two scores.
struct BalanceRecord {
  std::vector<Side> merges;
  std::vector<int> checkpoint_merges;
  std::vector<double> checkpoint_difference;
  double best = 0.0;

  // Empties the record for a new search.
  void clear();
};

}  // namespace pairmerge
