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
// purity, its majority class in the tooltips (the first kMostClusterBars, the caption says so
// when there are more). When the evaluation did not run to its end, the chart says so and why.
std::string clusters_chart(const ClusterSummary& summary);

// The section of the cluster evaluation: the precision and the average purity as the merge
// report writes them (<dl id="evaluation-measures">), and per reported cluster its size,
// purity and majority class (<table id="clusters">); what stopped the evaluation instead when
// it did not run to its end.
std::string evaluation_section(const ClusterSummary& summary);

// The positional arguments of a pairmerge command line by name: input_file, output_file,
// merging_threshold, number_of_result, n, right_attribute_1..n, m, then categorical_1..m for
// a table with a header (options holds --format=csv or --format=tsv), each with what it means;
// words past those are named "extra" (not read). A numeric word that is not wholly a number
// says what it reads as.
std::vector<mining::NamedArgument> merge_arguments(const std::vector<std::string>& options,
                                                   const std::vector<std::string>& words);

// The page of a pairmerge run: the facts and the arguments by name; the results of context
// (none when context is null); sides named by names, with their intervals; the lift over the
// table's total weight; the contingency charts as given (already made figures, one per best
// result among the first kContingencyResults, in rank order), then the "clusters" chart; the
// section of the cluster evaluation.
mining::HtmlPage merge_page(mining::RunFacts facts, const MergeContext* context,
                            const mining::AttributeNames& names, const ClusterSummary& clusters,
                            std::vector<std::string> contingency_charts);

}  // namespace pairmerge
