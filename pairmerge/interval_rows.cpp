// Building and releasing the interval row lists of a pair.
#include "pairmerge/interval_rows.h"

#include <vector>

#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

void build_attribute(const MergeProblem& problem, IntervalState& st, int a) {
  const std::vector<mining::ValueGroup>& groups = problem.domains.value_groups[a];
  const int n = problem.domains.distinct_count[a];
  // The list of the interval of every value reached from a head.
  std::vector<std::vector<int>*>& list_of = st.list_of_value;
  list_of.assign(n, nullptr);
  for (int v = 0; v < n; ++v) {
    if (st.absorbed[a][v] != 0) continue;
    if (st.lists_in_use == st.list_pool.size()) st.list_pool.emplace_back();
    std::vector<int>& list = st.list_pool[st.lists_in_use++];
    list.clear();
    list_of[v] = &list;
    std::size_t size = static_cast<std::size_t>(groups[v].row_count);
    for (int m = st.next_in_interval[a][v]; m > 0; m = st.next_in_interval[a][m]) {
      list_of[m] = &list;
      size += static_cast<std::size_t>(groups[m].row_count);
    }
    list.reserve(size);
  }
  // Walking the rows in order lists each interval's rows ascending, as sorting the union of
  // its value groups would.
  const std::vector<int>& row_value = problem.domains.row_value[a];
  for (int r = 0; r < problem.table.row_count; ++r) {
    std::vector<int>* list = list_of[row_value[r]];
    if (list != nullptr) list->push_back(r);
  }
  std::vector<IntervalRows>& entries = st.interval_rows[a];
  for (int v = 0; v < n; ++v) {
    if (list_of[v] != nullptr) entries[v] = {static_cast<int>(list_of[v]->size()), list_of[v]};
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
  // The lists go back to the pool with their storage; the pair's values let go of them.
  IntervalState& st = worker.intervals;
  const auto release = [&st](const std::vector<int>& set) {
    for (int i = 1; i <= set[0]; ++i) {
      for (IntervalRows& entry : st.interval_rows[set[i]]) entry = IntervalRows{};
    }
  };
  release(worker.pair.x);
  release(worker.pair.y);
  st.lists_in_use = 0;
}

}  // namespace pairmerge
