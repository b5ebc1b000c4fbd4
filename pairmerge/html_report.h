// The HTML report of pairmerge: the page of a run, with the chart of the result clusters and
// one contingency chart per best result.
#pragma once

#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/html_page.h"
#include "pairmerge/contingency_view.h"

namespace pairmerge {

struct ClusterSummary;
struct MergeContext;

// The most clusters the "clusters" chart draws a bar for.
inline constexpr int kMostClusterBars = 40;

// The chart "clusters": the share of documents 1..D that the reported clusters cover (D
// minus the missed ones, against D), then per reported cluster its size in documents and its
// purity (the first kMostClusterBars, the caption says so when there are more). When the
// evaluation did not run to its end, the chart says so and why.
std::string clusters_chart(const ClusterSummary& summary);

// The page of a pairmerge run: the facts; the results of context (none when context is
// null); sides named by names, with their intervals; the lift over the table's total weight;
// the contingency charts as given (already made figures, one per best result among the first
// kContingencyResults, in rank order), then the "clusters" chart.
mining::HtmlPage merge_page(mining::RunFacts facts, const MergeContext* context,
                            const mining::AttributeNames& names, const ClusterSummary& clusters,
                            std::vector<std::string> contingency_charts);

}  // namespace pairmerge
