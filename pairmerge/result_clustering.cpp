// Result clustering: member lists from the interval lower bounds, merged by overlap.
#include "pairmerge/result_clustering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// 2^63, the first double above every MemberNumber.
constexpr double kMemberLimit = 9223372036854775808.0;

MemberList members_of(const std::vector<double>& bounds, int size) {
  MemberList members;
  members.reserve(static_cast<std::size_t>(std::max(size, 0)));
  for (int k = 0; k < size; ++k) members.push_back(member_number(bounds[k]));
  return members;
}

// True when a side with c common members out of a smaller size s is close enough to merge.
// Evaluated in double precision, so a threshold that is not a number never merges.
bool overlaps_enough(int c, std::size_t s, double threshold) {
  return static_cast<double>(s) * threshold <= static_cast<double>(c);
}

enum class MemberSide { kX, kY };

// One pass over all pairs of live clusters, deciding with the lists of one side. Returns
// true when it merged anything.
bool merge_pass(std::vector<ResultCluster>& clusters, MemberSide side, double threshold,
                MemberList& scratch) {
  const auto decisive = [side](ResultCluster& c) -> MemberList& {
    return side == MemberSide::kX ? c.x_members : c.y_members;
  };
  const auto other = [side](ResultCluster& c) -> MemberList& {
    return side == MemberSide::kX ? c.y_members : c.x_members;
  };
  bool merged = false;
  const std::size_t n = clusters.size();
  for (std::size_t m = 0; m < n; ++m) {
    if (clusters[m].merged_away) continue;
    for (std::size_t l = m + 1; l < n; ++l) {
      if (clusters[l].merged_away) continue;
      MemberList& p = decisive(clusters[m]);
      const MemberList& q = decisive(clusters[l]);
      const int c = common_member_count(p, q);
      const std::size_t s = std::min(p.size(), q.size());
      if (!overlaps_enough(c, s, threshold)) continue;
      unite_members(p, q, scratch);
      unite_members(other(clusters[m]), other(clusters[l]), scratch);
      clusters[l].merged_away = true;
      merged = true;
    }
  }
  return merged;
}

}  // namespace

MemberNumber member_number(double bound) {
  if (std::isnan(bound)) return 0;
  if (bound >= kMemberLimit) return std::numeric_limits<MemberNumber>::max();
  if (bound <= -kMemberLimit) return std::numeric_limits<MemberNumber>::min();
  return static_cast<MemberNumber>(bound);  // truncates toward zero
}

int common_member_count(const MemberList& p, const MemberList& q) {
  std::size_t i = 0;
  std::size_t j = 0;
  int count = 0;
  while (i < p.size() && j < q.size()) {
    if (q[j] > p[i]) {
      ++i;
    } else if (q[j] < p[i]) {
      ++j;
    } else {
      ++count;
      ++i;
      ++j;
    }
  }
  return count;
}

void unite_members(MemberList& p, const MemberList& q, MemberList& scratch) {
  scratch.assign(p.begin(), p.end());
  scratch.insert(scratch.end(), q.begin(), q.end());
  std::sort(scratch.begin(), scratch.end());
  scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
  p.assign(scratch.begin(), scratch.end());
}

std::vector<ResultCluster> cluster_results(const mining::ResultList& list,
                                           double merging_threshold) {
  std::vector<ResultCluster> clusters;
  clusters.reserve(static_cast<std::size_t>(std::max(list.result_count, 0)));
  for (int i = 0; i < list.result_count; ++i) {
    const mining::ResultRecord& record = list.results[i];
    clusters.push_back({members_of(record.x_low, record.x_size),
                        members_of(record.y_low, record.y_size), false});
  }

  MemberList scratch;
  bool merged = true;
  while (merged) {
    merged = merge_pass(clusters, MemberSide::kX, merging_threshold, scratch);
    merged = merge_pass(clusters, MemberSide::kY, merging_threshold, scratch) || merged;
  }
  return clusters;
}

void evaluate_clusters(const MergeProblem& problem, const mining::ResultList& list,
                       const mining::ErrorReporter& reporter, ClusterSummary* summary) {
  const std::vector<ResultCluster> clusters = cluster_results(list, problem.merging_threshold);
  score_clusters(clusters, problem, reporter, summary);
}

}  // namespace pairmerge
