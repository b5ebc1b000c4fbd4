// Clustering of the results by member overlap, and their evaluation against class labels.
#pragma once

namespace mining {
struct MiSearch;
}

namespace pairmerge {

// Clusters the results under the merging threshold, rates the clusters against the class
// file and writes the merge report.
void evaluate_clusters(mining::MiSearch& s);

}  // namespace pairmerge
