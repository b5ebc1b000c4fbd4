// Construction, attribute partition, saved pair, set-up allocation and release of MiSearch.
#include "engine/mi_search.h"

#include <iostream>
#include <utility>

#include "engine/c_conversions.h"

namespace mining {

void Table::release() {
  std::vector<std::vector<double>>().swap(rows);
  std::vector<int>().swap(weights);
}

bool AttributePartition::is_categorical(int a) const {
  for (int c : categorical_attributes) {
    if (c == a) return true;
    if (c > a) return false;
  }
  return false;
}

MiSearch::MiSearch(std::string input, std::string output, const std::vector<int>& right,
                   const std::vector<int>& categorical, int result_capacity,
                   const std::string& merging_threshold_text)
    : input_file(std::move(input)),
      output_file(std::move(output)),
      merging_threshold(c_atof(merging_threshold_text)),
      console(&std::cout),
      errors(&std::cerr) {
  result_list.number_of_result = result_capacity;
  attributes.right_attributes = right;
  attributes.right_count = static_cast<int>(right.size());
  attributes.categorical_count = static_cast<int>(categorical.size());
  if (attributes.categorical_count > 0) attributes.categorical_attributes = categorical;
}

MiSearch::MiSearch(const SiftSettings& settings)
    : input_file(settings.input_file),
      output_file(settings.output_file),
      console(&std::cout),
      errors(&std::cerr) {
  result_list.number_of_result = settings.number_of_result;
  attributes.left_count = settings.left_count;
  attributes.categorical_count = static_cast<int>(settings.categorical_attributes.size());
  if (attributes.categorical_count > 0) {
    attributes.categorical_attributes = settings.categorical_attributes;
  }
  sift.pruning_1 = settings.pruning[0];
  sift.pruning_2 = settings.pruning[1];
  sift.pruning_3 = settings.pruning[2];
  sift.pruning_4 = settings.pruning[3];
  sift.l = settings.l;
  sift.r = settings.r;
}

void MiSearch::partition_attributes() {
  AttributePartition& p = attributes;
  p.left_attributes.clear();
  p.left_attributes.reserve(table.attribute_count);
  p.left_count = 0;
  int c = 0;
  for (int j = 0; j < table.attribute_count; ++j) {
    if (c < p.right_count && p.right_attributes[c] <= j) {
      ++c;
    } else {
      p.left_attributes.push_back(j);
      ++p.left_count;
    }
  }
}

void MiSearch::partition_by_count() {
  AttributePartition& p = attributes;
  const int n = p.left_count;
  p.left_attributes.resize(n);
  for (int i = 0; i < n; ++i) p.left_attributes[i] = i;
  p.right_count = table.attribute_count - n;
  p.right_attributes.resize(p.right_count);
  for (int j = 0; j < p.right_count; ++j) p.right_attributes[j] = n + j;
}

void MiSearch::save_pair() {
  std::vector<int>& sx = pair.saved_x[0];
  std::vector<int>& sy = pair.saved_y[0];
  sx[0] = pair.x_size;
  sy[0] = pair.y_size;
  for (int i = 0; i < pair.x_size; ++i) sx[i + 1] = pair.x_set[i];
  for (int j = 0; j < pair.y_size; ++j) sy[j + 1] = pair.y_set[j];
}

void PairState::allocate(int left_count, int right_count) {
  x_set.assign(left_count, 0);
  y_set.assign(right_count, 0);
  x_size = 0;
  y_size = 0;
  saved_capacity = 1;
  saved_x.assign(1, std::vector<int>(left_count + 1, 0));
  saved_y.assign(1, std::vector<int>(right_count + 1, 0));
}

void MiSearch::allocate_search_state() {
  const int attribute_count = table.attribute_count;
  const int left = attributes.left_count;
  const int right = attributes.right_count;

  result_list.allocate(result_list.number_of_result, left, right);

  intervals.merge_count.assign(attribute_count, 0);
  intervals.next_in_interval.resize(attribute_count);
  intervals.absorbed.resize(attribute_count);
  intervals.interval_rows.resize(attribute_count);
  for (int a = 0; a < attribute_count; ++a) {
    const int n = domains.distinct_count[a];
    intervals.next_in_interval[a].assign(n, 0);
    intervals.absorbed[a].assign(n, 0);
    intervals.interval_rows[a].assign(n, IntervalRows{});
  }

  pair.allocate(left, right);

  cell.allocate(left, right, attribute_count);
}

void MiSearch::release() {
  table.release();
  domains.release();
  intervals.release();
  std::vector<int>().swap(pair.x_set);
  std::vector<int>().swap(pair.y_set);
  std::vector<std::vector<int>>().swap(pair.saved_x);
  std::vector<std::vector<int>>().swap(pair.saved_y);
  result_list.release();
  cell.release();
  sift.release();
  std::vector<int>().swap(attributes.left_attributes);
  std::vector<int>().swap(attributes.right_attributes);
  std::vector<int>().swap(attributes.categorical_attributes);
  std::string().swap(input_file);
  std::string().swap(output_file);
}

void IntervalState::release() {
  std::vector<int>().swap(merge_count);
  std::vector<std::vector<int>>().swap(next_in_interval);
  std::vector<std::vector<unsigned char>>().swap(absorbed);
  std::vector<std::vector<IntervalRows>>().swap(interval_rows);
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

void CellWork::release() {
  std::vector<const std::vector<int>*>().swap(x_cell_rows);
  std::vector<int>().swap(x_cell_counts);
  std::vector<const std::vector<int>*>().swap(y_cell_rows);
  std::vector<int>().swap(y_cell_counts);
  std::vector<int>().swap(x_prefix);
  std::vector<int>().swap(y_prefix);
  std::vector<int>().swap(current_group);
}

void SiftState::release() {
  std::vector<std::vector<double>>().swap(pairwise_mi);
  std::vector<int>().swap(starting_joint_rows);
  std::vector<std::vector<std::uint64_t>>().swap(present_bits);
}

}  // namespace mining
