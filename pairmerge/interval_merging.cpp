// Interval merging, scoring, the balancing search, the restore of the measured state, and
// the evaluation of one pair.
#include "pairmerge/interval_merging.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "pairmerge/interval_rows.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

void reset_intervals(const MergeProblem& problem, MergeWorker& worker) {
  IntervalState& st = worker.intervals;
  for (int a = 0; a < problem.table.attribute_count; ++a) {
    st.merge_count[a] =
        problem.attributes.is_categorical(a) ? problem.domains.distinct_count[a] : 0;
  }
  const auto clear = [&st](const std::vector<int>& set) {
    for (int i = 1; i <= set[0]; ++i) {
      const int a = set[i];
      std::fill(st.next_in_interval[a].begin(), st.next_in_interval[a].end(), 0);
      std::fill(st.absorbed[a].begin(), st.absorbed[a].end(), 0);
    }
  };
  clear(worker.pair.x);
  clear(worker.pair.y);
}

namespace {

// Merges the next gap of attribute chosen (which has one left) into the interval state.
GapMerge merge_gap_of(const MergeProblem& problem, MergeWorker& worker, int chosen) {
  IntervalState& st = worker.intervals;
  const mining::ValueDomains& d = problem.domains;
  const int k = st.merge_count[chosen];
  const int i = d.gap_order[chosen][k].index;
  st.merge_count[chosen] = k + 1;
  st.next_in_interval[chosen][i] = i + 1;
  if (st.next_in_interval[chosen][i + 1] == 0) st.next_in_interval[chosen][i + 1] = -1;
  st.absorbed[chosen][i + 1] = 1;
  return {chosen, i};
}

}  // namespace

GapMerge merge_gap(const MergeProblem& problem, MergeWorker& worker, const std::vector<int>& set) {
  const IntervalState& st = worker.intervals;
  const mining::ValueDomains& d = problem.domains;
  const auto open = [&d, &st](int a) { return st.merge_count[a] < d.distinct_count[a] - 1; };
  int chosen = -1;
  double gap = 0.0;
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    if (!open(a)) continue;
    const double next = d.gap_order[a][st.merge_count[a]].gap;
    if (chosen < 0 || gap > next) {
      chosen = a;
      gap = next;
    }
  }
  if (chosen < 0) return {};
  return merge_gap_of(problem, worker, chosen);
}

SideMerger::SideMerger(const MergeProblem& problem, MergeWorker& worker)
    : problem_(problem), worker_(worker) {
  const std::vector<int>& x = worker.pair.x;
  const std::vector<int>& y = worker.pair.y;
  bool shared = false;
  for (int i = 1; i <= x[0] && !shared; ++i) {
    for (int j = 1; j <= y[0]; ++j) {
      if (x[i] == y[j]) shared = true;
    }
  }
  // With an attribute on both sides, one side's merges change what the other can merge.
  by_arrays_ = !shared;
  if (!by_arrays_) return;
  start_side(x, x_);
  start_side(y, y_);
}

void SideMerger::start_side(const std::vector<int>& set, SideGaps& gaps) {
  const std::size_t size = static_cast<std::size_t>(set[0]);
  gaps.attribute.assign(set.begin() + 1, set.begin() + 1 + static_cast<std::ptrdiff_t>(size));
  gaps.open.resize(size);
  gaps.next_gap.resize(size);
  for (std::size_t p = 0; p < size; ++p) refresh(gaps, p);
}

void SideMerger::refresh(SideGaps& gaps, std::size_t p) {
  const int a = gaps.attribute[p];
  const int k = worker_.intervals.merge_count[a];
  const bool open = k < problem_.domains.distinct_count[a] - 1;
  gaps.open[p] = open ? 1 : 0;
  gaps.next_gap[p] = open ? problem_.domains.gap_order[a][k].gap : 0.0;
}

GapMerge SideMerger::merge(Side side) {
  const bool on_x = side == Side::kX;
  if (!by_arrays_) return merge_gap(problem_, worker_, on_x ? worker_.pair.x : worker_.pair.y);
  SideGaps& gaps = on_x ? x_ : y_;
  // The scan of merge_gap over the side's array.
  std::size_t chosen = gaps.open.size();
  double gap = 0.0;
  for (std::size_t p = 0; p < gaps.open.size(); ++p) {
    if (gaps.open[p] == 0) continue;
    const double next = gaps.next_gap[p];
    if (chosen == gaps.open.size() || gap > next) {
      chosen = p;
      gap = next;
    }
  }
  if (chosen == gaps.open.size()) return {};
  const GapMerge merged = merge_gap_of(problem_, worker_, gaps.attribute[chosen]);
  refresh(gaps, chosen);
  return merged;
}

bool merge_next_gap(const MergeProblem& problem, MergeWorker& worker, const std::vector<int>& set) {
  return merge_gap(problem, worker, set).attribute < 0;
}

double interval_score(const MergeProblem& problem, const MergeWorker& worker,
                      const std::vector<int>& set) {
  const IntervalState& st = worker.intervals;
  const mining::ValueDomains& d = problem.domains;
  const double n = static_cast<double>(problem.table.row_count);
  double running = 0.0;
  double score = 0.0;
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    for (int v = 0; v < d.distinct_count[a]; ++v) {
      if (st.absorbed[a][v] != 0) continue;
      int c = d.value_groups[a][v].row_count;
      for (int m = st.next_in_interval[a][v]; m > 0; m = st.next_in_interval[a][m]) {
        c += d.value_groups[a][m].row_count;
      }
      running = running + interval_term(c, n);
      score = score + n * std::fabs(running);
    }
  }
  return score;
}

namespace {

// Scores recomputed in full from the interval state after every merge.
struct FullScoring {
  const MergeProblem& problem;
  const MergeWorker& worker;
  double value[2] = {0.0, 0.0};

  void start() {
    value[0] = interval_score(problem, worker, worker.pair.x);
    value[1] = interval_score(problem, worker, worker.pair.y);
  }
  void merged(Side side, int, int) {
    const int s = side == Side::kX ? 0 : 1;
    value[s] = interval_score(problem, worker, s == 0 ? worker.pair.x : worker.pair.y);
  }
  double exact(Side side) { return value[side == Side::kX ? 0 : 1]; }
  double low(Side side) const { return value[side == Side::kX ? 0 : 1]; }
  double high(Side side) const { return value[side == Side::kX ? 0 : 1]; }
};

// Scores re-summed in full from the cache's per-interval terms after every merge.
struct CachedScoring {
  const MergeProblem& problem;
  MergeWorker& worker;
  double value[2] = {0.0, 0.0};

  void start() {
    worker.score_cache.start(problem, worker.pair);
    value[0] = worker.score_cache.score(problem, worker.pair.x);
    value[1] = worker.score_cache.score(problem, worker.pair.y);
  }
  void merged(Side side, int a, int index) {
    worker.score_cache.merged(problem, worker.intervals, a, index);
    const int s = side == Side::kX ? 0 : 1;
    value[s] = worker.score_cache.score(problem, s == 0 ? worker.pair.x : worker.pair.y);
  }
  double exact(Side side) { return value[side == Side::kX ? 0 : 1]; }
  double low(Side side) const { return value[side == Side::kX ? 0 : 1]; }
  double high(Side side) const { return value[side == Side::kX ? 0 : 1]; }
};

// Scores kept per side by SetScore: exact real scores kept in O(log D) per merge give bounds
// that settle most comparisons; the floating-point score is walked only when they do not.
struct IncrementalScoring {
  const MergeProblem& problem;
  MergeWorker& worker;

  void start() {
    IntervalScoreCache& cache = worker.score_cache;
    cache.start(problem, worker.pair);
    const bool lazy = !shares_attribute(worker.pair.x, worker.pair.y);
    worker.x_score.start(problem, cache, worker.pair.x, lazy);
    worker.y_score.start(problem, cache, worker.pair.y, lazy);
  }
  void merged(Side side, int a, int index) {
    IntervalScoreCache& cache = worker.score_cache;
    const int head = cache.head_of_last(a, index);
    const double first = cache.term(a, head);
    const double second = cache.term(a, index + 1);
    cache.merged(problem, worker.intervals, a, index);
    of(side).merged(cache, a, head, index + 1, first, second, cache.term(a, head));
  }
  double exact(Side side) { return of(side).exact(worker.score_cache); }
  double low(Side side) { return of(side).low(); }
  double high(Side side) { return of(side).high(); }

  SetScore& of(Side side) { return side == Side::kX ? worker.x_score : worker.y_score; }
  static bool shares_attribute(const std::vector<int>& x, const std::vector<int>& y) {
    for (int i = 1; i <= x[0]; ++i) {
      for (int j = 1; j <= y[0]; ++j) {
        if (x[i] == y[j]) return true;
      }
    }
    return false;
  }
};

// The balancing search: while one side scores higher, that side gives up its closest
// neighbouring values until it no longer does; the sides alternate. The difference is
// recorded (when both scores are positive) after each run and at the end. Only the side
// that was merged is rescored. Every comparison is settled by the scoring's bounds when they
// allow it, and by the exact scores otherwise. A checkpoint whose difference is bounded
// above the best so far can be neither the best nor equal to it: its record holds that
// lower bound instead of the exact difference, which is taken only for the others.
template <class Scoring>
double balance(const MergeProblem& problem, MergeWorker& worker, Scoring& scoring,
               BalanceRecord* record, bool by_sequence) {
  const std::vector<int>& xs = worker.pair.x;
  const std::vector<int>& ys = worker.pair.y;
  reset_intervals(problem, worker);
  std::optional<SideMerger> merger;
  if (by_sequence) merger.emplace(problem, worker);
  scoring.start();
  double vx = scoring.exact(Side::kX);
  double vy = scoring.exact(Side::kY);
  double best = std::fabs(vx - vy);
  // The difference at the last checkpoint: exact when known, else a lower bound above best.
  double difference = best;
  bool known = true;
  int merges = 0;
  // vx < vy and vx > vy of the scores as they stand.
  const auto x_below = [&] {
    if (scoring.high(Side::kX) < scoring.low(Side::kY)) return true;
    if (scoring.low(Side::kX) >= scoring.high(Side::kY)) return false;
    return scoring.exact(Side::kX) < scoring.exact(Side::kY);
  };
  const auto x_above = [&] {
    if (scoring.low(Side::kX) > scoring.high(Side::kY)) return true;
    if (scoring.high(Side::kX) <= scoring.low(Side::kY)) return false;
    return scoring.exact(Side::kX) > scoring.exact(Side::kY);
  };
  const auto checkpoint = [&] {
    // Rounding is monotone, so these bound the computed difference of the exact scores.
    const double lo = scoring.low(Side::kX) - scoring.high(Side::kY);
    const double hi = scoring.high(Side::kX) - scoring.low(Side::kY);
    const double floor = lo > 0 ? lo : (hi < 0 ? -hi : 0.0);
    known = !(floor > best);
    if (known) {
      vx = scoring.exact(Side::kX);
      vy = scoring.exact(Side::kY);
      difference = std::fabs(vx - vy);
    } else {
      difference = floor;
    }
    if (record == nullptr) return;
    record->checkpoint_merges.push_back(merges);
    record->checkpoint_difference.push_back(difference);
  };
  const auto record_difference = [&] {
    if (known && difference < best && vx > 0 && vy > 0) best = difference;
  };
  // Merges one gap of the side; false when the side is exhausted.
  const auto merge = [&](Side side) {
    const GapMerge g =
        merger ? merger->merge(side) : merge_gap(problem, worker, side == Side::kX ? xs : ys);
    if (g.attribute < 0) return false;
    scoring.merged(side, g.attribute, g.index);
    ++merges;
    if (record != nullptr) {
      record->merges.push_back(side);
      record->merged_attribute.push_back(g.attribute);
    }
    return true;
  };

  if (record != nullptr) {
    record->clear();
    record->merged_attribute.clear();
    record->end_merge_count.clear();
  }
  checkpoint();
  bool exhausted = false;
  while (true) {
    if (x_below()) {
      while (!exhausted && x_below()) exhausted = !merge(Side::kY);
      checkpoint();
      if (exhausted) break;
    } else if (!x_above()) {
      break;
    }
    record_difference();
    if (x_above()) {
      while (!exhausted && x_above()) exhausted = !merge(Side::kX);
      checkpoint();
      if (exhausted) break;
    }
    record_difference();
  }
  record_difference();
  if (record != nullptr) {
    record->best = best;
    for (const std::vector<int>* set : {&xs, &ys}) {
      for (int i = 1; i <= (*set)[0]; ++i) {
        const int a = (*set)[i];
        record->end_merge_count.push_back({a, worker.intervals.merge_count[a]});
      }
    }
  }
  return best;
}

// Undoes the last merge of attribute a: the interval state of an attribute is fixed by how
// many of its gaps (in gap order) are merged, so this is merge_gap_of backwards.
void unmerge_last_gap(const MergeProblem& problem, MergeWorker& worker, int a) {
  IntervalState& st = worker.intervals;
  const int k = --st.merge_count[a];
  const int i = problem.domains.gap_order[a][k].index;
  st.next_in_interval[a][i] = st.absorbed[a][i] != 0 ? -1 : 0;
  if (st.next_in_interval[a][i + 1] == -1) st.next_in_interval[a][i + 1] = 0;
  st.absorbed[a][i + 1] = 0;
}

// Brings attribute a to target merged gaps, undoing merges or redoing them from the start,
// whichever is less work.
void move_attribute(const MergeProblem& problem, MergeWorker& worker, int a, int target) {
  IntervalState& st = worker.intervals;
  const int current = st.merge_count[a];
  if (current > target) {
    const int fill = problem.domains.distinct_count[a] / 8;
    if (current - target <= target + fill) {
      while (st.merge_count[a] > target) unmerge_last_gap(problem, worker, a);
      return;
    }
    std::fill(st.next_in_interval[a].begin(), st.next_in_interval[a].end(), 0);
    std::fill(st.absorbed[a].begin(), st.absorbed[a].end(), 0);
    st.merge_count[a] = 0;
  }
  while (st.merge_count[a] < target) merge_gap_of(problem, worker, a);
}

}  // namespace

double balance_pair(const MergeProblem& problem, MergeWorker& worker) {
  IncrementalScoring scoring{problem, worker};
  return balance(problem, worker, scoring, &worker.balance, true);
}

double balance_pair_cached(const MergeProblem& problem, MergeWorker& worker) {
  CachedScoring scoring{problem, worker, {0.0, 0.0}};
  return balance(problem, worker, scoring, &worker.balance, false);
}

double balance_pair_plain(const MergeProblem& problem, MergeWorker& worker, BalanceRecord* record) {
  FullScoring scoring{problem, worker, {0.0, 0.0}};
  return balance(problem, worker, scoring, record, false);
}

void restore_plain(const MergeProblem& problem, MergeWorker& worker, double best) {
  if (best == 0) return;
  const std::vector<int>& xs = worker.pair.x;
  const std::vector<int>& ys = worker.pair.y;
  reset_intervals(problem, worker);
  double vx = interval_score(problem, worker, xs);
  double vy = interval_score(problem, worker, ys);
  // Checkpoints: the start and the end of every run; the first whose difference equals best
  // is the measured state.
  while (std::fabs(vx - vy) != best) {
    bool exhausted = false;
    if (vx < vy) {
      while (vx < vy && !exhausted) {
        exhausted = merge_next_gap(problem, worker, ys);
        if (!exhausted) vy = interval_score(problem, worker, ys);
      }
    } else if (vx > vy) {
      while (vx > vy && !exhausted) {
        exhausted = merge_next_gap(problem, worker, xs);
        if (!exhausted) vx = interval_score(problem, worker, xs);
      }
    } else {
      return;  // the search ended here too
    }
    if (exhausted) return;
  }
}

void restore_recorded(const MergeProblem& problem, MergeWorker& worker,
                      const BalanceRecord& record) {
  if (record.best == 0) return;
  std::size_t c = 0;
  while (c < record.checkpoint_difference.size() && record.checkpoint_difference[c] != record.best) {
    ++c;
  }
  // The best difference was seen at a checkpoint; without one the current state stays.
  if (c == record.checkpoint_difference.size()) return;
  const std::size_t at = static_cast<std::size_t>(record.checkpoint_merges[c]);
  const std::size_t total = record.merges.size();
  if (record.merged_attribute.size() != total || record.end_merge_count.empty()) {
    // A record without the merged attributes: repeat its merges from the start.
    reset_intervals(problem, worker);
    SideMerger merger(problem, worker);
    for (std::size_t i = 0; i < at; ++i) merger.merge(record.merges[i]);
    return;
  }
  // Each attribute's merged gaps at the checkpoint, counted from the nearer end of the record.
  std::vector<int> target(problem.domains.distinct_count.size(), 0);
  if (total - at <= at) {
    for (const auto& [a, count] : record.end_merge_count) target[a] = count;
    for (std::size_t i = at; i < total; ++i) --target[record.merged_attribute[i]];
  } else {
    for (const auto& [a, count] : record.end_merge_count) {
      target[a] = problem.attributes.is_categorical(a) ? problem.domains.distinct_count[a] : 0;
    }
    for (std::size_t i = 0; i < at; ++i) ++target[record.merged_attribute[i]];
  }
  for (const auto& [a, count] : record.end_merge_count) move_attribute(problem, worker, a, target[a]);
}

void evaluate_pair(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out,
                   PairStrategy strategy) {
  if (strategy.plain_merging) {
    restore_plain(problem, worker, balance_pair_plain(problem, worker, nullptr));
  } else {
    balance_pair(problem, worker);
    restore_recorded(problem, worker, worker.balance);
  }
  if (strategy.cells == CellStrategy::kByCell) {
    // Cell by cell, the intervals are read off the interval state itself.
    measure_pair(problem, worker, out, strategy.cells);
  } else {
    build_interval_rows(problem, worker);
    measure_pair(problem, worker, out, strategy.cells);
    release_interval_rows(worker);
  }
  out.best_cell_mi = -std::numeric_limits<double>::infinity();
  for (const PairOutcome::CellSums& sums : out.cell_sums) {
    if (sums.mi > out.best_cell_mi) out.best_cell_mi = sums.mi;
  }
}

}  // namespace pairmerge
