// The search of pairsift on worker threads: subtrees of the depth-first search valued in
// parallel, every valued pair committed in the order of the search on one thread.
#pragma once

#include <cstddef>

#include "pairsift/set_extension.h"

namespace pairsift {

struct SiftContext;

// Bytes a valued pair takes in a worker's trace while it waits for the commit.
inline constexpr std::size_t kTracedPairBytes = 24;

// The same search as on one thread, with the same console text, log and result list, on
// `threads` workers (at least 2). The calling thread hands out tasks (the pairs near the
// starting pairs, valued there, and the subtrees below them) and commits their pairs in
// order. Technique 4 couples subtrees: a worker decides with the best values committed when
// its task was handed out plus its own, and the commit decides every pair again with the
// true values; where the two differ it drops the subtree the worker grew or values the one
// it did not.
ExtensionOutcome seed_in_parallel(SiftContext& s, int threads);

}  // namespace pairsift
