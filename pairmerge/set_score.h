// The score of one side of a pair kept merge by merge without re-walking the whole side: the
// running sum and the score before every interval head are kept in set order, and the exact
// score is re-summed only from the lowest interval a merge changed, and only when a
// comparison cannot be settled by rigorous bounds on it.
#pragma once

#include <vector>

#include "pairmerge/interval_score_cache.h"

namespace pairmerge {

struct MergeProblem;

class SetScore {
 public:
  // Takes the set (a counted attribute list) in the state the cache's start leaves, and
  // computes its exact score. Lazy (the other side shares no attribute with this one): merges
  // only widen the bounds until exact() is asked for; otherwise every merge re-sums the whole
  // set at once.
  void start(const MergeProblem& problem, const IntervalScoreCache& cache,
             const std::vector<int>& set, bool lazy);
  // Takes note of a merge on attribute a of this side (the cache has already taken it) that
  // left head holding the interval; first and second are the terms of the two intervals
  // before, joined the term of the interval they form.
  void merged(const IntervalScoreCache& cache, int a, int head, double first, double second,
              double joined);
  // The score exactly as interval_score computes it, re-summed from the lowest changed head.
  double exact(const IntervalScoreCache& cache);
  // Bounds on exact(): low <= exact() <= high.
  double low() const { return dirty_ ? low_ : value_; }
  double high() const { return dirty_ ? high_ : value_; }

 private:
  // Re-sums from position p of the set, head h on, storing the prefix before every head.
  void resum(const IntervalScoreCache& cache, int p, int h);

  const std::vector<int>* set_ = nullptr;
  double rows_ = 0.0;
  bool lazy_ = false;
  // Per position of the set, per value: the running sum and the score before the interval
  // headed by that value (meaningful for heads only).
  std::vector<std::vector<double>> running_before_;
  std::vector<std::vector<double>> score_before_;
  double value_ = 0.0;  // the exact score when not dirty
  bool dirty_ = false;
  int dirty_position_ = 0;
  int dirty_head_ = 0;
  // Real-arithmetic bounds of the pending merges, and the bounds on exact() they give.
  double exact_low_real_ = 0.0;   // a lower bound of the real score at the last exact value
  double exact_high_real_ = 0.0;  // an upper bound of it
  double decrease_ = 0.0;         // upper bound of the real score's fall since then
  double increase_ = 0.0;         // upper bound of its rise since then
  double low_ = 0.0;
  double high_ = 0.0;
  // The sum of the terms of every interval head of the set, its error bound, and the heads.
  double term_sum_ = 0.0;
  double term_sum_error_ = 0.0;
  long long heads_ = 0;
};

}  // namespace pairmerge
