// Offering a pairmerge cell to the result list: the candidate's attributes with the bounds
// of the intervals that hold the row's values.
#pragma once

namespace mining {
struct Measures;
struct ResultList;
}  // namespace mining

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;

// Offers row r's cell of the worker's pair with the worker's measures to the list. Reads
// current_group and interval_rows: each attribute's bounds are the lowest and highest
// distinct value whose interval row list is the very list of r's value (starting from r's
// own value). A full list admits only a candidate that beats its last entry; a cell whose
// interval on any attribute reaches up to kExcludedValue is never offered.
void offer_result(const MergeProblem& problem, const MergeWorker& worker, mining::ResultList& list,
                  int r);

// When the list already holds an entry identical to the candidate in every field (sizes,
// attributes, bounds and all seven measures and three weights, bit for bit), does what offering the candidate
// would do and returns true; returns false, changing nothing, otherwise.
//
// No stored entry covers another, so the stored twin is the only entry that covers the
// candidate or is covered by it. The offer therefore removes the twin and inserts the
// candidate behind every entry of equal or higher mi: the twin moves behind the other
// entries of its mi and nothing else changes. The caller has checked admits(mi).
bool reoffer_stored_twin(mining::ResultList& list, const mining::Measures& m);

}  // namespace pairmerge
