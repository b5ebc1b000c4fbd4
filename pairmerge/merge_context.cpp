// Construction and set-up of pairmerge's search context.
#include "pairmerge/merge_context.h"

#include <algorithm>
#include <utility>

#include "engine/c_conversions.h"
#include "engine/reports.h"

namespace pairmerge {

// Prepares what a search reads and writes. The constructor takes the right attributes,
// partition_attributes derives the left ones from them, and exclude_attributes then shrinks both
// lists. That order matters: a right attribute dropped before the partition would turn up on the
// left. Workers are sized last, from the final counts and the value domains.
void BalanceRecord::clear() {
  merges.clear();
  checkpoint_merges.clear();
  checkpoint_difference.clear();
  best = 0.0;
  merged_attribute.clear();
  end_merge_count.clear();
}

// Shifts each list by one to make room for its size: x_set {4, 7, 9} with x_size 2 becomes {2, 4,
// 7}.
void EvaluatedPair::assign(const std::vector<int>& x_set, int x_size, const std::vector<int>& y_set,
                           int y_size) {
  x.resize(static_cast<std::size_t>(x_size) + 1);
  y.resize(static_cast<std::size_t>(y_size) + 1);
  x[0] = x_size;
  y[0] = y_size;
  for (int i = 0; i < x_size; ++i) x[i + 1] = x_set[i];
  for (int j = 0; j < y_size; ++j) y[j + 1] = y_set[j];
}

void MergeWorker::allocate(const MergeProblem& problem) {
  const int attribute_count = problem.table.attribute_count;
  const int left = problem.attributes.left_count;
  const int right = problem.attributes.right_count;
  intervals.merge_count.assign(attribute_count, 0);
  intervals.next_in_interval.resize(attribute_count);
  intervals.absorbed.resize(attribute_count);
  intervals.interval_rows.resize(attribute_count);
  for (int a = 0; a < attribute_count; ++a) {
    // The interval lists have one entry per distinct value of the attribute, so their lengths
    // differ between attributes.
    const int n = problem.domains.distinct_count[a];
    intervals.next_in_interval[a].assign(n, 0);
    intervals.absorbed[a].assign(n, 0);
    intervals.interval_rows[a].assign(n, IntervalRows{});
  }
  pair.x.assign(static_cast<std::size_t>(left) + 1, 0);
  pair.y.assign(static_cast<std::size_t>(right) + 1, 0);
  cell.allocate(left, right, attribute_count);
  allocated = true;
}

void MergeWorker::allocate_on_first_use(const MergeProblem& problem) {
  // A worker that is already allocated keeps its sizes, even if another problem is passed.
  if (!allocated) allocate(problem);
}

void CellWork::allocate(int left_count, int right_count, int attribute_count) {
  x_cell_rows.assign(left_count, nullptr);
  x_cell_counts.assign(left_count, 0);
  y_cell_rows.assign(right_count, nullptr);
  y_cell_counts.assign(right_count, 0);
  x_prefix.assign(left_count, 0);
  y_prefix.assign(right_count, 0);
  current_group.assign(attribute_count, 0);
}

MergeContext::MergeContext(std::string input, std::string output, const std::vector<int>& right,
                           int result_capacity, const std::string& merging_threshold_text) {
  problem.input_file = std::move(input);
  problem.output_file = std::move(output);
  problem.merging_threshold = mining::c_atof(merging_threshold_text);
  problem.attributes.right_attributes = right;
  problem.attributes.right_count = static_cast<int>(right.size());
  sink.result_list.number_of_result = result_capacity;
}

void partition_attributes(int attribute_count, mining::AttributePartition& p) {
  p.left_attributes.clear();
  p.left_attributes.reserve(attribute_count);
  p.left_count = 0;
  int c = 0;
  for (int j = 0; j < attribute_count; ++j) {
    // One pass with a cursor, which gives the exact complement only when the right list is
    // ascending and holds each number once. With right {2, 5} and six attributes, the left list is
    // 0, 1, 3, 4. With {2, 2}, the second 2 would take attribute 3 too.
    if (c < p.right_count && p.right_attributes[c] <= j) {
      ++c;
    } else {
      p.left_attributes.push_back(j);
      ++p.left_count;
    }
  }
}

void exclude_attributes(const std::vector<int>& excluded, mining::AttributePartition& p) {
  const auto drop = [&excluded](std::vector<int>& list, int& count) {
    std::erase_if(list, [&excluded](int a) {
      // Binary search relies on the excluded list being ascending.
      return std::binary_search(excluded.begin(), excluded.end(), a);
    });
    // The count is kept beside the list and must follow it, because sizes elsewhere are taken from
    // the count.
    count = static_cast<int>(list.size());
  };
  drop(p.left_attributes, p.left_count);
  drop(p.right_attributes, p.right_count);
}

void write_sink_reports(const MergeProblem& problem, MergeSink& sink, const std::string* prefix) {
  mining::write_reports(sink.result_list, problem.output_file, problem.start_left_index, prefix,
                        sink.reporter());
}

}  // namespace pairmerge
