// Construction, attribute partition, saved pair and release of the pairsift search context.
#include "engine/mi_search.h"

#include <iostream>

namespace mining {

// Copies the settings and points both streams at the standard ones. The table, domains and pair
// stay empty: the table must be filled before partition_by_count, and pair.allocate must run
// before save_pair.
MiSearch::MiSearch(const SiftSettings& settings)
    : input_file(settings.input_file),
      output_file(settings.output_file),
      console(&std::cout),
      errors(&std::cerr) {
  result_list.number_of_result = settings.number_of_result;
  attributes.left_count = settings.left_count;
  // The count is taken from the list's own size, so the two agree from the start.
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

// Reads table.attribute_count, so the table has to be loaded first. With 5 attributes and
// left_count 2, the left side gets 0, 1 and the right side 2, 3, 4. left_count must lie between 0
// and attribute_count, because a negative right_count would become a huge size in resize.
void MiSearch::partition_by_count() {
  AttributePartition& p = attributes;
  const int n = p.left_count;
  p.left_attributes.resize(n);
  for (int i = 0; i < n; ++i) p.left_attributes[i] = i;
  p.right_count = table.attribute_count - n;
  p.right_attributes.resize(p.right_count);
  for (int j = 0; j < p.right_count; ++j) p.right_attributes[j] = n + j;
}

// Slot 0 must already exist through PairState::allocate, as nothing here resizes it. An x_set
// starting 3, 5 with x_size 2 is stored as 2, 3, 5. Entries past the size keep values of earlier
// pairs, so readers must go by entry 0.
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
  // One entry more than the side has attributes, so that a full side still fits behind its size.
  saved_x.assign(1, std::vector<int>(left_count + 1, 0));
  saved_y.assign(1, std::vector<int>(right_count + 1, 0));
}

// Swapping with an empty temporary gives the storage back, where clear() would keep the capacity.
// Counts such as x_size and left_count keep their values, and so do the streams and run_failed, so
// reporter() still works afterwards.
void MiSearch::release() {
  table = Table{};
  domains = ValueDomains{};
  std::vector<int>().swap(pair.x_set);
  std::vector<int>().swap(pair.y_set);
  std::vector<std::vector<int>>().swap(pair.saved_x);
  std::vector<std::vector<int>>().swap(pair.saved_y);
  result_list.release();
  sift.release();
  std::vector<int>().swap(attributes.left_attributes);
  std::vector<int>().swap(attributes.right_attributes);
  std::vector<int>().swap(attributes.categorical_attributes);
  std::string().swap(input_file);
  std::string().swap(output_file);
}

void SiftState::release() {
  std::vector<std::vector<double>>().swap(pairwise_mi);
  std::vector<int>().swap(starting_joint_rows);
  std::vector<std::vector<std::uint64_t>>().swap(present_bits);
}

}  // namespace mining
