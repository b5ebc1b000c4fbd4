// The row lists of the intervals of a pair's attributes: one ascending list per interval,
// shared by every value of the interval.
#pragma once

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;

// For every attribute of the worker's X set, then of its Y set, gives each interval head
// (a value not absorbed) a new ascending list of the rows of its interval: the head and the
// values reached from it along next_in_interval while the link is positive. Every member
// of the interval gets the very same list and its length.
void build_interval_rows(const MergeProblem& problem, MergeWorker& worker);

// Drops the interval row lists of the worker's pair (the pair they were built for): every
// entry of its attributes is null afterwards, and the lists' storage waits for the next pair.
void release_interval_rows(MergeWorker& worker);

}  // namespace pairmerge
