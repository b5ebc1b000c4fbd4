// Clustering of the results by member overlap, and their evaluation against class labels.
#pragma once

#include <cstdint>
#include <vector>

namespace mining {
struct ErrorReporter;
struct ResultList;
}  // namespace mining

namespace pairmerge {

struct ClusterSummary;
struct MergeProblem;

// A member number: an interval lower bound truncated toward zero. Y-side members are read
// as document numbers by the evaluation.
using MemberNumber = std::int64_t;
using MemberList = std::vector<MemberNumber>;

// The members of one result, and of every result it has absorbed. Until a cluster absorbs
// another, its lists keep the order of the result's attributes and may repeat a number;
// afterwards both are ascending and free of repeats.
struct ResultCluster {
  MemberList x_members;
  MemberList y_members;
  bool merged_away = false;  // absorbed by a cluster with a lower index
};

// The member number of an interval bound: truncated toward zero; a bound beyond the range
// of MemberNumber gives its nearest end, and a bound that is not a number gives 0.
MemberNumber member_number(double bound);

// Walks p and q together in their stored order: a larger member in q advances p, a smaller
// one advances q, equal members count and advance both. For ascending lists this is the
// size of their intersection.
int common_member_count(const MemberList& p, const MemberList& q);

// Replaces p by every number of p or q, once each, ascending; scratch is working space.
void unite_members(MemberList& p, const MemberList& q, MemberList& scratch);

// One cluster per stored result, in result order, then merged by sweeps: an X pass and a Y
// pass, repeated until a sweep merges nothing. A later cluster l is merged into an earlier
// cluster m when s * merging_threshold <= c, with c the common-member count of that side's
// lists and s the smaller of their sizes; the merge unites both sides. Leaves the results
// unchanged.
std::vector<ResultCluster> cluster_results(const mining::ResultList& list,
                                           double merging_threshold);

// Clusters the results of the list under the problem's merging threshold, rates the clusters
// against the class file and writes the merge report. A failure to write the report or a
// document without a usable label goes to the reporter, which marks the run as failed; the
// function returns normally either way, so the final reports are still written. summary,
// when given, receives what the evaluation found.
void evaluate_clusters(const MergeProblem& problem, const mining::ResultList& list,
                       const mining::ErrorReporter& reporter, ClusterSummary* summary = nullptr);

}  // namespace pairmerge
