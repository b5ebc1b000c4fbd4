// Offering a pairmerge cell to the result list: the bounds of the intervals that hold a row's
// values, and the shortcut for a candidate whose twin is already stored.
#pragma once

#include <vector>

namespace mining {
struct Measures;
struct ResultList;
}  // namespace mining

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;

// The interval bounds of row r's cell on the attributes of set (a counted list), written to
// low and high in set order. Reads current_group and interval_rows: each attribute's bounds
// are the lowest and highest distinct value whose interval row list is the very list of r's
// value (starting from r's own value). Returns false when an interval reaches up to
// kExcludedValue (the cell is never offered); the bounds are then incomplete.
bool row_bounds(const MergeProblem& problem, const MergeWorker& worker, int r,
                const std::vector<int>& set, double* low, double* high);

// When the list already holds an entry identical to the candidate in every field (sizes,
// attributes, bounds and all seven measures and three weights, bit for bit), does what offering the candidate
// would do and returns true; returns false, changing nothing, otherwise.
//
// No stored entry covers another, so the stored twin is the only entry that covers the
// candidate or is covered by it. The offer therefore removes the twin and inserts the
// candidate behind every entry of equal or higher mi: the twin moves behind the other
// entries of its mi and nothing else changes. The caller has checked admits(mi).
bool reoffer_stored_twin(mining::ResultList& list, const mining::Measures& m);

// What reoffer_twin found.
enum class TwinOffer {
  kNoTwin,   // no stored twin: the list is unchanged, the candidate still to be offered
  kInPlace,  // the twin was already behind every other entry of its mi: nothing moved
  kMoved,    // the twin moved behind the other entries of its mi
};

// reoffer_stored_twin, telling whether the list changed.
TwinOffer reoffer_twin(mining::ResultList& list, const mining::Measures& m);

// True when the list holds a twin of the candidate (as reoffer_stored_twin compares them)
// among the entries of its mi; changes nothing.
bool holds_twin(const mining::ResultList& list, const mining::Measures& m);

}  // namespace pairmerge
