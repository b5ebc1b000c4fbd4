// The HTML report of pairsift: the page of a run, with the heat map of the pairwise
// information and the groups of the merge report.
#pragma once

#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/html_page.h"

namespace pairsift {

struct SiftContext;

// The chart "pairwise": the pairwise information of left (rows) against right (columns)
// attributes, at most kMostHeatCells of each: those whose highest pairwise value is
// greatest, in attribute order, on a diverging scale (pairwise values can be negative). The attributes of the kTopRows best results are marked.
// Says so instead when no pairwise information was computed (context null or empty).
std::string pairwise_chart(const SiftContext* context, const mining::AttributeNames& names);

// The section holding <ol id="groups">: one item per group of the merge report (the groups
// with more than one attribute on each side), its X and Y attributes by name.
std::string groups_section(const SiftContext* context, const mining::AttributeNames& names);

// The positional arguments of a pairsift command line by name (input_file, output_file, p1
// to p4, l, r, number_of_result, n, m; words past those "extra", not read), each with what
// it means; a switch says whether it is on, a numeric word that is not wholly a number what
// it reads as.
std::vector<mining::NamedArgument> sift_arguments(const std::vector<std::string>& words);

// The page of a pairsift run: the facts and the arguments by name; the results of context
// (none when context is null); sides named by names; the lift over the row count; then the
// "pairwise" chart and the groups.
mining::HtmlPage sift_page(mining::RunFacts facts, const SiftContext* context,
                           const mining::AttributeNames& names);

}  // namespace pairsift
