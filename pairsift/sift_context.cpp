// Construction and attribute partition of the pairsift run context.
#include "pairsift/sift_context.h"

#include <iostream>

namespace pairsift {

SiftContext::SiftContext(const SiftSettings& settings)
    : input_file(settings.input_file),
      output_file(settings.output_file),
      console(&std::cout),
      errors(&std::cerr) {
  result_list.number_of_result = settings.number_of_result;
  ids.left_count = settings.left_count;
  // The count comes from the list itself, so the two agree from the start; an empty list leaves a
  // count of 0.
  attributes.categorical_count = static_cast<int>(settings.categorical_attributes.size());
  if (attributes.categorical_count > 0) {
    attributes.categorical_attributes = settings.categorical_attributes;
  }
  // The settings carry no side limits or exclusions, so max_x, max_y and excluded keep their
  // defaults: no bound, and no attribute left out.
  sift.pruning_1 = settings.pruning[0];
  sift.pruning_2 = settings.pruning[1];
  sift.pruning_3 = settings.pruning[2];
  sift.pruning_4 = settings.pruning[3];
  sift.l = settings.l;
  sift.r = settings.r;
  sift.grow_all = settings.grow_all;
  sift.rank_set = settings.rank_set;
}

void SiftContext::partition_by_count() {
  // This must come first, because the ids and counts read below are those the indexing leaves.
  index_attributes(*this);
  mining::AttributePartition& p = attributes;
  const int n = ids.left_ids;
  p.left_count = n;
  p.left_attributes.resize(n);
  for (int i = 0; i < n; ++i) p.left_attributes[i] = i;
  // With 3 left ids out of 5, this gives 2 right attributes, ids 3 and 4.
  p.right_count = ids.id_count() - n;
  p.right_attributes.resize(p.right_count);
  for (int j = 0; j < p.right_count; ++j) p.right_attributes[j] = n + j;
}

}  // namespace pairsift
