// The plain measurement of a pair's cells: every row gathers its interval row lists and
// computes each chain term from scratch with row-list intersections. Kept as the reference
// the cell-by-cell strategy is checked against.
#pragma once

#include <iosfwd>
#include <vector>

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;
struct PairOutcome;

// Scans the distinct values of attribute a for the first one exactly equal to v; on a match
// sets the worker's current_group[a] and writes that value's interval row list and its length
// into the destinations. Without a match nothing is written.
void find_value_interval(const MergeProblem& problem, MergeWorker& worker, int a, double v,
                         const std::vector<int>*& rows, int& count);

// Gathers row r's interval row lists on the attributes of the worker's X set, then of its
// Y set, into the cell fields; the counters advance also for a value that is not found.
void gather_cells(const MergeProblem& problem, MergeWorker& worker, int r);

// Term of the current X and Y prefix lengths, after writing its marker to console when it is
// not the first term. 0.0 for an empty prefix or an empty intersection.
double chain_term(const MergeProblem& problem, MergeWorker& worker, std::ostream& console);

// Sum of the chain terms of every X prefix from the current length on and every Y prefix:
// the terms of one X prefix in increasing Y length, the sums of longer X prefixes first.
// Markers go to console.
double chain_sum(const MergeProblem& problem, MergeWorker& worker, std::ostream& console);

// measure_rows, row by row: "row:" mark, gather, chain sum, measures and bounds of every row,
// each row a cell of its own; the text and the offers go into out for the sink.
void measure_rows_plain(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out);

}  // namespace pairmerge
