// The numbering of pairsift's attributes: the numbers the file gives them, and dense ids of
// the attributes present in some row. The search, the value domains and the pairwise table
// hold only present attributes, by id, so an attribute number that no row lists costs
// nothing however large the numbers run.
#pragma once

#include <vector>

namespace pairsift {

struct SiftContext;

struct AttributeIds {
  // Attribute numbers 0 .. left_count-1 form the left side, the rest up to
  // attribute_count-1 the right side, whether a row lists them or not.
  int left_count = 0;
  int attribute_count = 0;
  // The attribute number of each id, ascending: ids follow the order of the numbers.
  std::vector<int> numbers;
  // Ids 0 .. left_ids-1 are left attributes, ids from left_ids on right attributes.
  int left_ids = 0;
  // Set once the table's rows list ids instead of attribute numbers.
  bool indexed = false;

  // Number of right attribute numbers, attribute_count - left_count.
  long long right_count() const {
    return static_cast<long long>(attribute_count) - left_count;
  }
  // Number of ids: the attributes present in some row.
  int id_count() const { return static_cast<int>(numbers.size()); }
  // The id of attribute number a, or -1 when no row lists a.
  int id_of(int a) const;
};

// Collects the attribute numbers the table's rows list, numbers them densely in ascending
// order, and rewrites every row to list ids instead (the rows stay ascending). Sets ids from
// the table and the left count already in it. Its work space is at most half what the rows
// take for their numbers, never a word per attribute number beyond that. Does nothing when
// the context is indexed already.
void index_attributes(SiftContext& s);

}  // namespace pairsift
