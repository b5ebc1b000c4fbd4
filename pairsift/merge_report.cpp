// Grouping of overlapping results and the merge report of pairsift.
#include "pairsift/merge_report.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "pairsift/sift_context.h"
#include "engine/report_file.h"
#include "engine/report_names.h"
#include "engine/row_lists.h"
#include "engine/reports.h"

namespace pairsift {

namespace {

// Condenses the run's results into groups of overlapping set pairs and writes the larger groups to
// a report. Each result starts as its own group; alternating passes over the X sides and the Y
// sides fold later groups into earlier ones until a full round changes nothing. Merged groups stay
// in place, marked in an array the passes share, so indices hold from pass to pass. The unions
// need ascending lists and yield ascending lists, which keeps grown groups fit for the next
// comparison.
void unite(std::vector<int>& into, const std::vector<int>& other, std::vector<int>& scratch) {
  scratch.clear();
  std::set_union(into.begin(), into.end(), other.begin(), other.end(),
                 std::back_inserter(scratch));
  into.swap(scratch);
}

// One pass over the groups comparing the side chosen by side_of; returns whether anything
// merged.
template <typename Side>
bool merge_pass(std::vector<ResultGroup>& groups, std::vector<char>& absorbed, Side side_of,
                std::vector<int>& scratch) {
  bool changed = false;
  const std::size_t count = groups.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (absorbed[i]) continue;
    for (std::size_t j = i + 1; j < count; ++j) {
      if (absorbed[j]) continue;
      const std::vector<int>& a = side_of(groups[i]);
      const std::vector<int>& b = side_of(groups[j]);
      const int common = mining::count_common(a, b);
      const std::size_t smaller = std::min(a.size(), b.size());
      // Sets of 10 and 12 attributes sharing 9 merge, as 0.9 * 10 = 9 is reached; sharing 8 is not
      // enough. A smaller set of 9 or fewer must lie wholly inside the other, since even 9
      // attributes need 8.1.
      if (kMergeOverlap * static_cast<double>(smaller) <= static_cast<double>(common)) {
        unite(groups[i].x, groups[j].x, scratch);
        unite(groups[i].y, groups[j].y, scratch);
        absorbed[j] = 1;
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

std::vector<ResultGroup> group_results(const SiftContext& s) {
  const mining::ResultList& list = s.result_list;
  std::vector<ResultGroup> groups(list.result_count);
  for (int i = 0; i < list.result_count; ++i) {
    const mining::ResultRecord& r = list.results[i];
    groups[i].x.assign(r.x_attrs.begin(), r.x_attrs.begin() + r.x_size);
    groups[i].y.assign(r.y_attrs.begin(), r.y_attrs.begin() + r.y_size);
  }
  std::vector<char> absorbed(groups.size(), 0);
  std::vector<int> scratch;
  bool changed = true;
  // Another round follows only when a group was newly absorbed, so the loop ends.
  while (changed) {
    changed = merge_pass(
        groups, absorbed, [](const ResultGroup& g) -> const std::vector<int>& { return g.x; },
        scratch);
    // The pass stands left of the || so that it runs even when the X pass merged; the other way
    // round, short-circuiting would skip it.
    changed = merge_pass(
                  groups, absorbed,
                  [](const ResultGroup& g) -> const std::vector<int>& { return g.y; }, scratch) ||
              changed;
  }
  std::vector<ResultGroup> kept;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!absorbed[i]) kept.push_back(std::move(groups[i]));
  }
  return kept;
}

void write_merge_report(SiftContext& s) {
  const std::string name = mining::merge_report_name(s.output_file);
  const std::vector<ResultGroup> groups = group_results(s);
  mining::ReportFile report(name);
  std::ostream& out = report.stream();
  for (const ResultGroup& g : groups) {
    if (g.x.size() <= 1 || g.y.size() <= 1) continue;
    for (int a : g.x) out << a << "\t";
    out << "; ";
    for (int a : g.y) out << a << "\t";
    out << "m\n";
  }
  if (!report.commit()) s.reporter().report_write_failure(name);
}

}  // namespace pairsift
