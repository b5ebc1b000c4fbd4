// Interval merging, scoring, the balancing search, the restore of the measured state, and
// the evaluation of one pair.
#include "pairmerge/interval_merging.h"

#include <algorithm>
#include <cmath>

#include "engine/mi_search.h"
#include "pairmerge/interval_rows.h"

namespace pairmerge {

void reset_intervals(mining::MiSearch& s) {
  mining::IntervalState& st = s.intervals;
  for (int a = 0; a < s.table.attribute_count; ++a) {
    st.merge_count[a] = s.attributes.is_categorical(a) ? s.domains.distinct_count[a] : 0;
  }
  const auto clear = [&st](const std::vector<int>& set) {
    for (int i = 1; i <= set[0]; ++i) {
      const int a = set[i];
      std::fill(st.next_in_interval[a].begin(), st.next_in_interval[a].end(), 0);
      std::fill(st.absorbed[a].begin(), st.absorbed[a].end(), 0);
    }
  };
  clear(s.pair.saved_x[0]);
  clear(s.pair.saved_y[0]);
}

GapMerge merge_gap(mining::MiSearch& s, const std::vector<int>& set) {
  mining::IntervalState& st = s.intervals;
  const auto open = [&s, &st](int a) {
    return st.merge_count[a] < s.domains.distinct_count[a] - 1;
  };
  int chosen = -1;
  double gap = 0.0;
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    if (!open(a)) continue;
    const double next = s.domains.gap_order[a][st.merge_count[a]].gap;
    if (chosen < 0 || gap > next) {
      chosen = a;
      gap = next;
    }
  }
  if (chosen < 0) return {};
  const int k = st.merge_count[chosen];
  const int i = s.domains.gap_order[chosen][k].index;
  st.merge_count[chosen] = k + 1;
  st.next_in_interval[chosen][i] = i + 1;
  if (st.next_in_interval[chosen][i + 1] == 0) st.next_in_interval[chosen][i + 1] = -1;
  st.absorbed[chosen][i + 1] = 1;
  return {chosen, i};
}

bool merge_next_gap(mining::MiSearch& s, const std::vector<int>& set) {
  return merge_gap(s, set).attribute < 0;
}

double interval_score(const mining::MiSearch& s, const std::vector<int>& set) {
  const mining::IntervalState& st = s.intervals;
  const double n = static_cast<double>(s.table.row_count);
  double running = 0.0;
  double score = 0.0;
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    for (int v = 0; v < s.domains.distinct_count[a]; ++v) {
      if (st.absorbed[a][v] != 0) continue;
      int c = s.domains.value_groups[a][v].row_count;
      for (int m = st.next_in_interval[a][v]; m > 0; m = st.next_in_interval[a][m]) {
        c += s.domains.value_groups[a][m].row_count;
      }
      running = running + interval_term(c, n);
      score = score + n * std::fabs(running);
    }
  }
  return score;
}

void BalanceRecord::clear() {
  merges.clear();
  checkpoint_merges.clear();
  checkpoint_difference.clear();
  best = 0.0;
}

namespace {

// Scores recomputed in full from the interval state.
struct FullScoring {
  void start(const mining::MiSearch&) {}
  void merged(const mining::MiSearch&, int, int) {}
  double score(const mining::MiSearch& s, const std::vector<int>& set) const {
    return interval_score(s, set);
  }
};

// Scores re-summed from the cache's per-interval terms.
struct CachedScoring {
  IntervalScoreCache& cache;
  void start(const mining::MiSearch& s) { cache.start(s); }
  void merged(const mining::MiSearch& s, int a, int index) { cache.merged(s, a, index); }
  double score(const mining::MiSearch& s, const std::vector<int>& set) const {
    return cache.score(s, set);
  }
};

// The balancing search: while one side scores higher, that side gives up its closest
// neighbouring values until it no longer does; the sides alternate. The difference is
// recorded (when both scores are positive) after each run and at the end. Only the side
// that was merged is rescored.
template <class Scoring>
double balance(mining::MiSearch& s, Scoring& scoring, BalanceRecord* record) {
  const std::vector<int>& xs = s.pair.saved_x[0];
  const std::vector<int>& ys = s.pair.saved_y[0];
  reset_intervals(s);
  scoring.start(s);
  double vx = scoring.score(s, xs);
  double vy = scoring.score(s, ys);
  double best = std::fabs(vx - vy);
  int merges = 0;
  const auto checkpoint = [&] {
    if (record == nullptr) return;
    record->checkpoint_merges.push_back(merges);
    record->checkpoint_difference.push_back(std::fabs(vx - vy));
  };
  const auto record_difference = [&] {
    const double d = std::fabs(vx - vy);
    if (d < best && vx > 0 && vy > 0) best = d;
  };
  // Merges one gap of the side; false when the side is exhausted.
  const auto merge = [&](Side side) {
    const GapMerge g = merge_gap(s, side == Side::kX ? xs : ys);
    if (g.attribute < 0) return false;
    scoring.merged(s, g.attribute, g.index);
    ++merges;
    if (record != nullptr) record->merges.push_back(side);
    if (side == Side::kX) {
      vx = scoring.score(s, xs);
    } else {
      vy = scoring.score(s, ys);
    }
    return true;
  };

  if (record != nullptr) record->clear();
  checkpoint();
  bool exhausted = false;
  while (true) {
    if (vx < vy) {
      while (vx < vy && !exhausted) exhausted = !merge(Side::kY);
      checkpoint();
      if (exhausted) break;
    } else if (!(vx > vy)) {
      break;
    }
    record_difference();
    if (vx > vy) {
      while (vx > vy && !exhausted) exhausted = !merge(Side::kX);
      checkpoint();
      if (exhausted) break;
    }
    record_difference();
  }
  record_difference();
  if (record != nullptr) record->best = best;
  return best;
}

}  // namespace

double balance_pair(mining::MiSearch& s, IntervalScoreCache& cache, BalanceRecord& record) {
  CachedScoring scoring{cache};
  return balance(s, scoring, &record);
}

double balance_pair_plain(mining::MiSearch& s, BalanceRecord* record) {
  FullScoring scoring;
  return balance(s, scoring, record);
}

void restore_plain(mining::MiSearch& s, double best) {
  if (best == 0) return;
  const std::vector<int>& xs = s.pair.saved_x[0];
  const std::vector<int>& ys = s.pair.saved_y[0];
  reset_intervals(s);
  double vx = interval_score(s, xs);
  double vy = interval_score(s, ys);
  // Checkpoints: the start and the end of every run; the first whose difference equals best
  // is the measured state.
  while (std::fabs(vx - vy) != best) {
    bool exhausted = false;
    if (vx < vy) {
      while (vx < vy && !exhausted) {
        exhausted = merge_next_gap(s, ys);
        if (!exhausted) vy = interval_score(s, ys);
      }
    } else if (vx > vy) {
      while (vx > vy && !exhausted) {
        exhausted = merge_next_gap(s, xs);
        if (!exhausted) vx = interval_score(s, xs);
      }
    } else {
      return;  // the search ended here too
    }
    if (exhausted) return;
  }
}

void restore_recorded(mining::MiSearch& s, const BalanceRecord& record) {
  if (record.best == 0) return;
  std::size_t c = 0;
  while (c < record.checkpoint_difference.size() && record.checkpoint_difference[c] != record.best) {
    ++c;
  }
  // The best difference was seen at a checkpoint; without one the current state stays.
  if (c == record.checkpoint_difference.size()) return;
  const std::vector<int>& xs = s.pair.saved_x[0];
  const std::vector<int>& ys = s.pair.saved_y[0];
  reset_intervals(s);
  for (int i = 0; i < record.checkpoint_merges[c]; ++i) {
    merge_gap(s, record.merges[i] == Side::kX ? xs : ys);
  }
}

void PairEvaluator::evaluate(mining::MiSearch& s) {
  if (strategy_.plain_merging) {
    restore_plain(s, balance_pair_plain(s, nullptr));
  } else {
    balance_pair(s, cache_, record_);
    restore_recorded(s, record_);
  }
  build_interval_rows(s);
  if (strategy_.cells == mining::CellStrategy::kPlain) {
    mining::measure_rows(s, mining::CellStrategy::kPlain);
  } else {
    mining::measure_rows_by_cell(s, tally_);
  }
  release_interval_rows(s);
}

void evaluate_pair(mining::MiSearch& s, PairStrategy strategy) {
  PairEvaluator evaluator(strategy);
  evaluator.evaluate(s);
}

}  // namespace pairmerge
