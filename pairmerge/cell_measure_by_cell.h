// The cell-by-cell measurement of a pair: rows of one cell share every chain term, so each
// distinct cell's terms are computed once per pair from weights counted in one pass per
// prefix. Writes the same text and makes the same offers as the plain strategy.
#pragma once

#include <string>
#include <vector>

#include "engine/result_list.h"

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;
struct PairOutcome;

// Work space of measure_rows_by_cell, kept between pairs so its arrays are reused.
struct CellTally {
  // Prefix cell (i, j): the rows agreeing on the intervals of the first i X attributes and
  // the first j Y attributes. Level i * (k + 1) + j holds each row's prefix-cell number and
  // each prefix cell's weight.
  std::vector<std::vector<int>> cell_of_row;
  std::vector<std::vector<long long>> cell_weight;
  std::vector<int> cell_count;
  // Per attribute position of the pair (X first, then Y): the interval of each distinct
  // value, and each interval's row list, lowest and highest value.
  std::vector<std::vector<int>> interval_of_value;
  std::vector<std::vector<const std::vector<int>*>> interval_list;
  std::vector<std::vector<double>> interval_low;
  std::vector<std::vector<double>> interval_high;
  // Scratch of a refinement, indexed by parent cell.
  std::vector<int> last_interval;
  std::vector<int> child_of;
  // Per full cell: one of its rows.
  std::vector<int> representative;
  // Per level (a, b) with a, b >= 1: the chain term of each of its cells; and the first row
  // of each cell of the level at hand.
  std::vector<std::vector<double>> term_of_cell;
  std::vector<int> first_row;
};

// measure_rows, cell by cell: for the worker's pair on its built interval row lists, working
// in the worker's tally, fills out with the cell of every row and every cell's measures and
// bounds; the console text is the standard one. The row-by-row work fields (gathered lists,
// prefixes, current_group) are not used.
void measure_rows_by_cell(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out);

}  // namespace pairmerge
