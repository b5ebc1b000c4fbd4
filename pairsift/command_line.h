// The whole run of pairsift from its command line: options, input, search, reports, the
// time taken; shared by the entry points of the plain and the distributed program.
#pragma once

#include <functional>

#include "pairsift/sift_context.h"

namespace pairsift {

// Makes the distribution of a search over the context (set up once the distribution runs)
// whose processes each value on threads workers; empty: the search runs on this process
// alone.
using DistributionMaker = std::function<TaskDistribution(const SiftContext&, int threads)>;

// Runs pairsift with the command line argc/argv and returns its exit status; with
// distribution the subtrees of the search are valued as it says, with the same outputs.
int run_command_line(int argc, char** argv, const DistributionMaker& distribution = {});

}  // namespace pairsift
