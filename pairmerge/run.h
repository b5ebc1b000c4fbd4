// The run of pairmerge once its table is read: set-up, pair search, cluster evaluation
// and the final reports.
#pragma once

#include <functional>

namespace pairmerge {

struct ClusterSummary;
struct MergeContext;
struct SearchControl;

// Partitions the attributes, builds the value domains, sizes the worker and the result list,
// then runs the pair search on threads workers, the cluster evaluation (what it found into
// clusters, when given) and the final write of the reports.
// A long run passes its control (see search_pairs) and, when it resumes, resume, which
// restores the committed state of the earlier run once the set-up is done. Returns true
// when the search stopped before its last pair: after a stop by a signal nothing more is
// done; after any other stop the evaluation and reports follow from the results so far.
bool run_search(MergeContext& context, int threads = 1, ClusterSummary* clusters = nullptr,
                const SearchControl* control = nullptr,
                const std::function<void(MergeContext&)>& resume = {});

// The set-up part of run_search alone (everything before the pair search), on up to threads
// threads.
void set_up_search(MergeContext& context, int threads = 1);

}  // namespace pairmerge
