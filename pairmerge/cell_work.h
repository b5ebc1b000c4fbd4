// Work fields of the row-by-row cell measurement of pairmerge.
#pragma once

#include <vector>

namespace pairmerge {

struct CellWork {
  // Entry k: the interval row list of the current row's value on the k-th attribute of
  // the saved X set (Y set), and its length.
  std::vector<const std::vector<int>*> x_cell_rows;
  std::vector<int> x_cell_counts;
  std::vector<const std::vector<int>*> y_cell_rows;
  std::vector<int> y_cell_counts;
  int x_gathered = 0;
  int y_gathered = 0;
  // Positions (in the gathered lists) of the current X and Y prefixes: always 0, 1, 2, ...
  std::vector<int> x_prefix;
  std::vector<int> y_prefix;
  int x_prefix_len = 0;
  int y_prefix_len = 0;
  // Per attribute: index of the current row's distinct value.
  std::vector<int> current_group;

  // Sizes the fields for pairs of up to left_count X and right_count Y attributes.
  void allocate(int left_count, int right_count, int attribute_count);
};

}  // namespace pairmerge
