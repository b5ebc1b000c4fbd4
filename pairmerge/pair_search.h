// Depth-first enumeration of every pair of a non-empty X set and a non-empty Y set.
#pragma once

namespace mining {
struct MiSearch;
}

namespace pairmerge {

// Evaluates every pair, printing progress every 1000 pairs and rewriting the reports while
// the best result rises above the report threshold.
void search_pairs(mining::MiSearch& s);

}  // namespace pairmerge
