// Interval merging and pair balancing: neighbouring values of the pair's attributes are
// joined, closest gaps first, until the X side and the Y side score about the same; the
// interval state with the smallest difference is measured.
#pragma once

#include <cstddef>
#include <vector>

#include "pairmerge/balance_record.h"
#include "pairmerge/cell_measure.h"

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;
struct PairOutcome;

// One joined gap: the values index and index + 1 of attribute are now in one interval.
struct GapMerge {
  int attribute = -1;  // -1: no attribute of the set had a gap left
  int index = -1;
};

// The merges of one balancing of the worker's pair, side by side. Each side keeps the next
// gap of each of its attributes in one short array, so choosing a merge scans that array
// instead of the interval state; the choice, made by the same comparisons in the same order,
// is merge_gap's. With an attribute on both sides merge_gap itself is used.
class SideMerger {
 public:
  // Starts from an interval state just reset for the worker's pair.
  SideMerger(const MergeProblem& problem, MergeWorker& worker);
  // Merges the next gap of the side, as merge_gap on the side's set would.
  GapMerge merge(Side side);

 private:
  // Per position of a side's set (from 0): the attribute, whether it has a gap left, and
  // the gap it merges next.
  struct SideGaps {
    std::vector<int> attribute;
    std::vector<unsigned char> open;
    std::vector<double> next_gap;
  };
  // Fills gaps for set from the interval state.
  void start_side(const std::vector<int>& set, SideGaps& gaps);
  // Refreshes position p of gaps after its attribute merged.
  void refresh(SideGaps& gaps, std::size_t p);

  const MergeProblem& problem_;
  MergeWorker& worker_;
  bool by_arrays_ = false;
  SideGaps x_;
  SideGaps y_;
};

// Every attribute's merge_count in the worker starts again (distinct_count for categorical
// attributes, 0 otherwise), and every value of the worker's pair's attributes is an interval
// of its own.
void reset_intervals(const MergeProblem& problem, MergeWorker& worker);

// Joins the next gap of the set (a counted attribute list): among the attributes with a gap
// left, the one whose next gap in gap order is smallest, the earliest in the set on equal
// gaps. Returns the joined gap, or attribute -1 with the state unchanged.
GapMerge merge_gap(const MergeProblem& problem, MergeWorker& worker, const std::vector<int>& set);

// merge_gap as a flag: true (exhausted) when no attribute of the set had a gap left.
bool merge_next_gap(const MergeProblem& problem, MergeWorker& worker, const std::vector<int>& set);

// Score of a set, recomputed in full from the worker's interval state: a running sum S of
// p log2 p over the intervals of every attribute in set order (p = interval rows / rows),
// with rows * |S| added after every interval. 0 when every interval holds every row.
double interval_score(const MergeProblem& problem, const MergeWorker& worker,
                      const std::vector<int>& set);

// How a pair is evaluated. The fast choices are the defaults; the plain ones are the
// reference they are checked against, and both give the same console text and result list.
struct PairStrategy {
  CellStrategy cells = CellStrategy::kByCell;
  // Plain: every score recomputed in full after every merge, and the measured state reached
  // again by a scored replay from the start. Fast: scores re-summed from per-interval terms
  // kept up to date, and the measured state reached by repeating the recorded merges.
  bool plain_merging = false;
};

// The balancing search from reset_intervals on: while one side scores higher, that side
// gives up its closest neighbouring values until it no longer does, the sides alternating;
// the difference is recorded after every run when both scores are positive. Leaves the
// state where the search ended and returns the smallest recorded difference (the starting
// difference when none is smaller). Scores come from the worker's score cache and its two
// side scores, whose exactly kept real scores bound the computed ones: the floating-point
// score is walked only when the bounds cannot settle a comparison or a checkpoint may hold
// the best difference. The merges and checkpoints go into the worker's balance record.
double balance_pair(const MergeProblem& problem, MergeWorker& worker);
// The same search with every score re-summed in full from the cache after every merge.
double balance_pair_cached(const MergeProblem& problem, MergeWorker& worker);
// The same search with every score recomputed in full; the record is optional.
double balance_pair_plain(const MergeProblem& problem, MergeWorker& worker, BalanceRecord* record);

// Brings the worker's interval state to the measured one after a search that found best: the
// current state when best is 0, otherwise the first checkpoint of a replay from the start
// whose difference equals best. The plain form replays with full rescoring; the recorded
// form moves each attribute of the pair to its merged gaps at that checkpoint (undoing from
// the state it is in, or redoing from the start), or repeats the recorded merges when the
// record holds no merged attributes.
void restore_plain(const MergeProblem& problem, MergeWorker& worker, double best);
void restore_recorded(const MergeProblem& problem, MergeWorker& worker,
                      const BalanceRecord& record);

// Balances the worker's pair, builds its interval row lists, measures its cells into out
// (for the sink to commit) and releases the row lists again. Writes only the worker's state
// and out, so workers may evaluate pairs side by side; their work space is reused from pair
// to pair.
void evaluate_pair(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out,
                   PairStrategy strategy = {});

}  // namespace pairmerge
