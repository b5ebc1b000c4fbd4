// The score of one side of a pair kept merge by merge without re-walking the side. The
// floating-point score is a sequential sum whose roundings depend on every interval before
// the last, so it is only ever computed by the full walk; what is kept up to date in
// O(log D) per merge is the score of the same terms in exact arithmetic (integers in units
// of the smallest term's last bit), and from it bounds that the computed score provably lies
// in. Most comparisons are settled by the bounds; the walk runs only when they overlap.
#pragma once

#include <vector>

#include "pairmerge/interval_score_cache.h"

namespace pairmerge {

struct MergeProblem;

class SetScore {
 public:
  // Signed integer wide enough for the exact sums (start checks the range).
  __extension__ typedef __int128 Wide;

  // Takes the set (a counted attribute list) in the state the cache's start leaves, and
  // computes its exact score. Lazy (the other side shares no attribute with this one): merges
  // only move the bounds until exact() is asked for; otherwise every merge rescores the whole
  // set at once.
  void start(const MergeProblem& problem, const IntervalScoreCache& cache,
             const std::vector<int>& set, bool lazy);
  // Takes note of a merge on attribute a of this side (the cache has already taken it): the
  // interval headed by head (term first) took in the interval headed by second_head (term
  // second), and the interval they form has the term joined.
  void merged(const IntervalScoreCache& cache, int a, int head, int second_head, double first,
              double second, double joined);
  // The score exactly as interval_score computes it.
  double exact(const IntervalScoreCache& cache);
  // Bounds on exact(): low <= exact() <= high.
  double low() const { return dirty_ ? low_ : value_; }
  double high() const { return dirty_ ? high_ : value_; }

 private:
  // Sets low_ and high_ from the exact real score.
  void bound();
  // |t| in units; false when t is no whole number of units (tracking is then given up).
  bool units_of(double t, Wide& units) const;
  // Fenwick tree over the slots of the set's values (every attribute's values in set order):
  // per slot, the units of the interval the slot's value heads, shifted up by kHeadBits, plus
  // 1 when the value is a head. Adds packed to slot and other_packed to other_slot; the
  // packed sum over the slots below slot.
  void tree_add(int slot, Wide packed, int other_slot, Wide other_packed);
  Wide tree_prefix(int slot) const;
  static constexpr int kHeadBits = 32;
  static constexpr Wide kHeadMask = (Wide{1} << kHeadBits) - 1;

  const MergeProblem* problem_ = nullptr;
  const std::vector<int>* set_ = nullptr;
  double rows_ = 0.0;
  bool lazy_ = false;
  double value_ = 0.0;  // the exact score when not dirty
  bool dirty_ = false;
  double low_ = 0.0;
  double high_ = 0.0;

  // Exact tracking (lazy sides only): tracked_ is false when the set was too large for the
  // integer range or a term did not convert exactly, and every comparison then takes exact().
  bool tracked_ = false;
  int shift_ = 0;              // a unit is 2^-shift_
  double unit_scale_ = 0.0;    // rows * 2^-shift_
  double unit_up_ = 0.0;       // 2^shift_
  long long heads_ = 0;        // interval heads of the set
  Wide real_score_ = 0;        // the sum over heads of |running sum| in units
  std::vector<int> offset_;    // per position of the set, its first slot
  std::vector<Wide> tree_;
};

}  // namespace pairmerge
