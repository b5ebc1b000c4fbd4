// What the evaluation of one pair hands to the ordered sink: the cell of every row, and each
// cell's information, weights and interval bounds, so the sink can make the offers in row order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/result_list.h"

namespace pairmerge {

struct PairOutcome {
  // The pair: counted attribute lists, entry 0 the size, the numbers follow.
  std::vector<int> x;
  std::vector<int> y;
  // Per row of the table: the number of its cell, in the narrowest of three forms that holds
  // every cell number: one or two bytes a row in packed_cells (cell_bytes 1 or 2), or an
  // int a row in cell_of_row (cell_bytes 4). Several outcomes wait for the commit, and most
  // pairs have few cells: their rows' cells take a quarter or half of the room.
  int cell_bytes = 4;
  std::vector<int> cell_of_row;
  std::vector<unsigned char> packed_cells;
  int cell(int r) const {
    const std::size_t i = static_cast<std::size_t>(r);
    if (cell_bytes == 1) return packed_cells[i];
    if (cell_bytes == 2) {
      std::uint16_t c;
      std::memcpy(&c, packed_cells.data() + 2 * i, sizeof c);
      return c;
    }
    return cell_of_row[i];
  }
  // Takes the cells of the rows (each below count) in the narrowest form. cells may be
  // swapped with the outcome's int form; with keep, the outcome keeps the storage of the
  // forms it does not use (else it lets the int form go when it packs).
  void set_cells(std::vector<int>& cells, int count, bool keep);
  // Per cell: its information and weights, from which the sink derives the other measures of
  // the cells it offers, and whether the worker already found an interval reaching up to
  // kExcludedValue (such a cell is never offered).
  struct CellSums {
    double mi = 0.0;
    double joint_weight = 0.0;
    double x_weight = 0.0;
    double y_weight = 0.0;
  };
  std::vector<CellSums> cell_sums;
  // The highest mi among the cells (NaN ones left out), or -infinity: a full list that does
  // not admit it admits no cell of the pair.
  double best_cell_mi = 0.0;
  std::vector<unsigned char> cell_excluded;
  // The bounds of a row's cell on each attribute, which the sink widens to the row's own
  // value. Either by interval: per position of the pair (X attributes first, then Y), the
  // interval of every distinct value and each interval's lowest and highest value;
  bool bounds_by_interval = false;
  std::vector<std::vector<int>> interval_of_value;
  std::vector<std::vector<double>> interval_low;
  std::vector<std::vector<double>> interval_high;
  // or by cell: x[0] + y[0] entries per cell, in the same order.
  std::vector<double> cell_low;
  std::vector<double> cell_high;
  // Offer every cell in full, without the shortcut for a stored twin (the reference way).
  bool plain_offers = false;
  // The console text of the pair: built by the sink from the row count and the pair's sizes
  // when standard_text is set, else the text below.
  bool standard_text = true;
  std::string text;

  // Sizes the per-cell fields for cells cells of the pair in x and y (the bounds by cell
  // only when bounds_by_interval is not set).
  void size_cells(int cells);
};

}  // namespace pairmerge
