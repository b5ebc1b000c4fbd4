// The run of pairmerge once its table is read: set-up, pair search, cluster evaluation
// and the final reports.
#pragma once

namespace mining {
struct MiSearch;
}

namespace pairmerge {

// Partitions the attributes, builds the value domains, allocates the search state, then
// runs the pair search, the cluster evaluation and the final write of the reports.
void run_search(mining::MiSearch& s);

// The set-up part of run_search alone (everything before the pair search).
void set_up_search(mining::MiSearch& s);

}  // namespace pairmerge
