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

// The cells of one prefix level: each row's cell number, each cell's weight. A cell's share
// of the total weight is taken from its weight where it is needed, not stored: a worker
// holds many levels of one row per table row.
struct PrefixLevel {
  std::vector<int> cell_of_row;
  std::vector<long long> weight;
  // One row of each cell: every row of a cell lies in the same cell of each coarser level.
  std::vector<int> some_row;
  int count = 0;
};

// Work space of measure_rows_by_cell, kept between pairs so its arrays are reused: its
// vectors of levels and of positions only grow, so a pair with fewer attributes than the
// one before does not free levels the next pair builds again.
struct CellTally {
  // Prefix cell (i, j): the rows agreeing on the intervals of the first i X attributes and
  // the first j Y attributes. The levels (i, 0) are kept for every i; of the levels with
  // j >= 1 only two X prefix lengths at a time: upper (i) and lower (i - 1), entry j - 1.
  std::vector<PrefixLevel> x_levels;
  std::vector<PrefixLevel> upper;
  std::vector<PrefixLevel> lower;
  // Per attribute position of the pair (X first, then Y): the attribute, the interval of
  // each distinct value, and each interval's first value, lowest and highest value.
  std::vector<int> attribute;
  std::vector<std::vector<int>> interval_of_value;
  std::vector<std::vector<int>> interval_first_value;
  std::vector<std::vector<double>> interval_low;
  std::vector<std::vector<double>> interval_high;
  // Scratch of a refinement, indexed by parent cell: its child in the interval at hand.
  std::vector<int> child_of;
  // Per full cell: one of its rows, and the running sum of the terms of the X prefix length
  // at hand.
  std::vector<int> representative;
  std::vector<double> row_sum;
  // Per cell of the level at hand: its chain term.
  std::vector<double> term_of_cell;
};

// measure_rows, cell by cell: for the worker's pair on its interval state (the interval row
// lists are not needed: an interval's rows are its values' rows), working in the worker's
// tally, fills out with the cell of every row and every cell's measures and bounds; the
// console text is the standard one. The row-by-row work fields (gathered lists,
// prefixes, current_group) are not used.
void measure_rows_by_cell(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out);

}  // namespace pairmerge
