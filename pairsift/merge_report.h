// Merge report of pairsift: the results condensed into groups of strongly overlapping set
// pairs, each written as the union of its X sets and the union of its Y sets.
#pragma once

#include <vector>

namespace pairsift {

struct SiftContext;

// Share of the smaller of two sets that their overlap must reach for a merge.
inline constexpr double kMergeOverlap = 0.9;

// One group: the union of the X sets and the union of the Y sets of its results, ascending.
struct ResultGroup {
  std::vector<int> x;
  std::vector<int> y;
};

// Groups the results: starting from one group per result, an X pass then a Y pass, repeated
// until neither merges: in result order, a later group j joins group i when the overlap of
// their X sets (Y sets in the Y pass) is at least 0.9 times the smaller set's size; group i
// takes the unions of both sides and later j compare with the grown group. Returns the
// groups that absorbed or stayed, in result order.
std::vector<ResultGroup> group_results(const SiftContext& s);

// Writes the groups with more than one attribute on each side to output_file followed by
// "merge.txt", one line each: the X attributes, each followed by a tab, then "; ", the Y
// attributes, each followed by a tab, then "m". A file that cannot be created or written is
// named on the error stream and marks the run as failed. Changes nothing else.
void write_merge_report(SiftContext& s);

}  // namespace pairsift
