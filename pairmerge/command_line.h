// The whole run of pairmerge from its command line: options, input, search, reports, the
// time taken; shared by the entry points of the plain and the distributed program.
#pragma once

#include <functional>

#include "pairmerge/pair_search.h"

namespace pairmerge {

struct MergeContext;

// Makes the distribution of a search over the context's problem whose processes each run
// threads workers; empty: the search runs on this process alone.
using DistributionMaker = std::function<PairDistribution(const MergeContext&, int threads)>;

// Runs pairmerge with the command line argc/argv and returns its exit status; with
// distribution the pair search is spread as it says, with the same outputs.
int run_command_line(int argc, char** argv, const DistributionMaker& distribution = {});

}  // namespace pairmerge
