// The table as read, and the partition of its attributes into left, right and categorical.
#pragma once

#include <vector>

#include "engine/row_store.h"

namespace mining {

// The table as read: rows of reals, and for weighted tables one integer weight per row.
struct Table {
  int row_count = 0;
  int attribute_count = 0;
  // Dense tables: rows[r][a] is attribute a of row r. Transactions: entry 0 is the number k
  // of attributes listed, entries 1..k the attribute numbers (or, once a search has numbered
  // the attributes it holds densely, their ids in the same order). One flat array: rows[r]
  // is a span.
  RowStore rows;
  std::vector<int> weights;    // weighted tables only
  long long total_weight = 0;  // weighted tables only; summed in 64 bits
};

// Which attributes are left (X side), right (Y side) and categorical.
struct AttributePartition {
  std::vector<int> right_attributes;  // caller's order, expected ascending
  int right_count = 0;
  std::vector<int> left_attributes;  // ascending
  int left_count = 0;
  std::vector<int> categorical_attributes;  // ascending; empty when there are none
  int categorical_count = 0;

  // Walks the categorical list from the start: an entry equal to a makes a categorical,
  // the first greater entry or the end of the list ends the walk.
  bool is_categorical(int a) const;
};

}  // namespace mining
