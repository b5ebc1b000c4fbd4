// Building and releasing the interval row lists of a pair.
#include "pairmerge/interval_rows.h"

#include <memory>
#include <vector>

#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

void build_attribute(const MergeProblem& problem, IntervalState& st, int a) {
  const std::vector<mining::ValueGroup>& groups = problem.domains.value_groups[a];
  const int n = problem.domains.distinct_count[a];
  // Head of the interval of every value reached from a head; -1 for none.
  std::vector<int> head_of(n, -1);
  std::vector<int> heads;
  std::vector<std::vector<int>> collected;
  for (int v = 0; v < n; ++v) {
    if (st.absorbed[a][v] != 0) continue;
    const int index = static_cast<int>(heads.size());
    heads.push_back(v);
    head_of[v] = index;
    int size = groups[v].row_count;
    for (int m = st.next_in_interval[a][v]; m > 0; m = st.next_in_interval[a][m]) {
      head_of[m] = index;
      size += groups[m].row_count;
    }
    collected.emplace_back();
    collected.back().reserve(size);
  }
  // Walking the rows in order lists each interval's rows ascending, as sorting the union of
  // its value groups would.
  const std::vector<int>& row_value = problem.domains.row_value[a];
  for (int r = 0; r < problem.table.row_count; ++r) {
    const int index = head_of[row_value[r]];
    if (index >= 0) collected[index].push_back(r);
  }
  std::vector<IntervalRows>& entries = st.interval_rows[a];
  std::vector<std::shared_ptr<const std::vector<int>>> lists(heads.size());
  for (std::size_t i = 0; i < heads.size(); ++i) {
    lists[i] = std::make_shared<const std::vector<int>>(std::move(collected[i]));
  }
  for (int v = 0; v < n; ++v) {
    if (head_of[v] < 0) continue;
    const auto& list = lists[head_of[v]];
    entries[v] = {static_cast<int>(list->size()), list};
  }
}

}  // namespace

void build_interval_rows(const MergeProblem& problem, MergeWorker& worker) {
  const std::vector<int>& saved_x = worker.pair.x;
  const std::vector<int>& saved_y = worker.pair.y;
  for (int i = 1; i <= saved_x[0]; ++i) build_attribute(problem, worker.intervals, saved_x[i]);
  for (int i = 1; i <= saved_y[0]; ++i) build_attribute(problem, worker.intervals, saved_y[i]);
}

void release_interval_rows(MergeWorker& worker) {
  // Every value of an interval holds a share of the one list, which is freed with the last.
  for (std::vector<IntervalRows>& entries : worker.intervals.interval_rows) {
    for (IntervalRows& entry : entries) entry.rows.reset();
  }
}

}  // namespace pairmerge
