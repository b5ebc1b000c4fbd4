// The plain strategy of pairsift's counts, kept as the reference the fast paths are
// compared against: every restriction of a row set is a merge-intersection of two ascending
// row lists, and the absent rows of an attribute are listed explicitly.
#pragma once

#include <vector>

namespace pairsift {

struct SiftProblem;
struct SetPair;

// The ascending row list of value v of attribute a: v = 1 its present rows, v = 0 the
// rows 0 .. row_count-1 that are not among them.
std::vector<int> plain_rows_of_value(const SiftProblem& s, int a, int v);

// The increment of the set pair after a step of the given kind, computed by the
// walks over value row lists and merge-intersections; returns the sum instead of adding it
// to current_mi.
double plain_set_increment(const SiftProblem& s, const SetPair& pair, int kind);

}  // namespace pairsift
