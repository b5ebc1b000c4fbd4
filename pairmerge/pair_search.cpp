// Depth-first pair search (not yet built: evaluates no pair).
#include "pairmerge/pair_search.h"

namespace pairmerge {

void search_pairs(mining::MiSearch&) {}

}  // namespace pairmerge
