// The run of pairmerge once its table is read: set-up, pair search, cluster evaluation
// and the final reports.
#pragma once

namespace pairmerge {

struct ClusterSummary;
struct MergeContext;

// Partitions the attributes, builds the value domains, sizes the worker and the result list,
// then runs the pair search on threads workers, the cluster evaluation (what it found into
// clusters, when given) and the final write of the reports.
void run_search(MergeContext& context, int threads = 1, ClusterSummary* clusters = nullptr);

// The set-up part of run_search alone (everything before the pair search).
void set_up_search(MergeContext& context);

}  // namespace pairmerge
