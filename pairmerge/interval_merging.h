// Interval merging and pair balancing: neighbouring values of the pair's attributes are
// joined, closest gaps first, until the X side and the Y side score about the same; the
// interval state with the smallest difference is measured.
#pragma once

#include <vector>

#include "engine/cell_measure.h"
#include "engine/cell_measure_by_cell.h"
#include "pairmerge/interval_score_cache.h"

namespace mining {
struct MiSearch;
}

namespace pairmerge {

// One joined gap: the values index and index + 1 of attribute are now in one interval.
struct GapMerge {
  int attribute = -1;  // -1: no attribute of the set had a gap left
  int index = -1;
};

// Every attribute's merge_count starts again (distinct_count for categorical attributes,
// 0 otherwise), and every value of the saved pair's attributes is an interval of its own.
void reset_intervals(mining::MiSearch& s);

// Joins the next gap of the set (a counted attribute list): among the attributes with a gap
// left, the one whose next gap in gap order is smallest, the earliest in the set on equal
// gaps. Returns the joined gap, or attribute -1 with the state unchanged.
GapMerge merge_gap(mining::MiSearch& s, const std::vector<int>& set);

// merge_gap as a flag: true (exhausted) when no attribute of the set had a gap left.
bool merge_next_gap(mining::MiSearch& s, const std::vector<int>& set);

// Score of a set, recomputed in full from the interval state: a running sum S of
// p log2 p over the intervals of every attribute in set order (p = interval rows / rows),
// with rows * |S| added after every interval. 0 when every interval holds every row.
double interval_score(const mining::MiSearch& s, const std::vector<int>& set);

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

  void clear();
};

// How a pair is evaluated. The fast choices are the defaults; the plain ones are the
// reference they are checked against, and both give the same console text and result list.
struct PairStrategy {
  mining::CellStrategy cells = mining::CellStrategy::kByCell;
  // Plain: every score recomputed in full after every merge, and the measured state reached
  // again by a scored replay from the start. Fast: scores re-summed from per-interval terms
  // kept up to date, and the measured state reached by repeating the recorded merges.
  bool plain_merging = false;
};

// Evaluates saved pairs, keeping its work space from one pair to the next.
class PairEvaluator {
 public:
  explicit PairEvaluator(PairStrategy strategy = {}) : strategy_(strategy) {}

  // Balances the saved pair, builds its interval row lists, measures it row by row (which
  // offers its cells to the result list) and releases the row lists again.
  void evaluate(mining::MiSearch& s);

 private:
  PairStrategy strategy_;
  IntervalScoreCache cache_;
  BalanceRecord record_;
  mining::CellTally tally_;
};

// The balancing search from reset_intervals on: while one side scores higher, that side
// gives up its closest neighbouring values until it no longer does, the sides alternating;
// the difference is recorded after every run when both scores are positive. Leaves the
// state where the search ended and returns the smallest recorded difference (the starting
// difference when none is smaller). The merges and checkpoints go into the record.
double balance_pair(mining::MiSearch& s, IntervalScoreCache& cache, BalanceRecord& record);
// The same search with every score recomputed in full; the record is optional.
double balance_pair_plain(mining::MiSearch& s, BalanceRecord* record);

// Brings the interval state to the measured one after a search that found best: the current
// state when best is 0, otherwise the first checkpoint of a replay from the start whose
// difference equals best. The plain form replays with full rescoring; the recorded form
// repeats the recorded merges up to that checkpoint.
void restore_plain(mining::MiSearch& s, double best);
void restore_recorded(mining::MiSearch& s, const BalanceRecord& record);

// Evaluates the saved pair once, with its own work space.
void evaluate_pair(mining::MiSearch& s, PairStrategy strategy = {});

}  // namespace pairmerge
