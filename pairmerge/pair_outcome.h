// What the evaluation of one pair hands to the ordered sink: the cell of every row, and each
// cell's measures and interval bounds, so the sink can make the offers in row order.
#pragma once

#include <string>
#include <vector>

#include "engine/result_list.h"

namespace pairmerge {

struct PairOutcome {
  // The pair: counted attribute lists, entry 0 the size, the numbers follow.
  std::vector<int> x;
  std::vector<int> y;
  // Per row of the table: the number of its cell.
  std::vector<int> cell_of_row;
  // Per cell: its measures, and whether the worker already found an interval reaching up to
  // kExcludedValue (such a cell is never offered).
  std::vector<mining::Measures> cell_measures;
  std::vector<unsigned char> cell_excluded;
  // Per cell, x[0] + y[0] entries each (X attributes first, then Y): the bounds of the cell's
  // interval on each attribute; the sink widens them to each row's own value.
  std::vector<double> cell_low;
  std::vector<double> cell_high;
  // Offer every cell in full, without the shortcut for a stored twin (the reference way).
  bool plain_offers = false;
  // The console text of the pair: built by the sink from the row count and the pair's sizes
  // when standard_text is set, else the text below.
  bool standard_text = true;
  std::string text;

  // Sizes the per-cell fields for cells cells of the pair in x and y.
  void size_cells(int cells);
};

}  // namespace pairmerge
