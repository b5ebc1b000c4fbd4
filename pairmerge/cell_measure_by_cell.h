// The cell-by-cell measurement of a pair: rows of one cell share every chain term, so each
// distinct cell's terms are computed once per pair from weights counted in one pass per
// prefix. Writes the same text and makes the same offers as the plain strategy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/result_list.h"

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;
struct PairOutcome;

// The cells of one prefix level over the full cells of a pair (its units): each unit's cell
// number, each cell's weight. A cell's share of the total weight is taken from its weight
// where it is needed, not stored.
struct PrefixLevel {
  std::vector<int> cell_of_unit;
  std::vector<long long> weight;
  // One unit of each cell: every unit of a cell lies in the same cell of each coarser level.
  std::vector<int> some_unit;
  int count = 0;
};

// Work space of measure_rows_by_cell, kept between pairs so its arrays are reused: its
// vectors of levels and of positions only grow, so a pair with fewer attributes than the
// one before does not free levels the next pair builds again. Arrays sized by the full cells
// of a pair are let go after a pair with many of them (unless keep_arrays is set), so a
// worker keeps no more than its current pair needs.
struct CellTally {
  // Per attribute position of the pair (X first, then Y): the attribute, the interval of
  // each distinct value, and each interval's first value, lowest and highest value.
  std::vector<int> attribute;
  std::vector<std::vector<int>> interval_of_value;
  std::vector<std::vector<int>> interval_first_value;
  std::vector<std::vector<double>> interval_low;
  std::vector<std::vector<double>> interval_high;
  // Scratch of a refinement: the child of each (parent cell, interval) key, or of each
  // parent cell in the interval at hand.
  std::vector<int> child_of;
  // The full cell of every row, before the outcome takes it in its narrowest form.
  std::vector<int> cell_of_row;
  // Keys a refinement may always name through a table (more when the rows or units are
  // more); past that it goes interval by interval. Tests lower it to take the second way.
  std::size_t key_table_floor = std::size_t{1} << 16;
  // The full cells of the pair (the units): each one's weight and first row, and per
  // position its interval.
  std::vector<long long> unit_weight;
  std::vector<int> unit_row;
  std::vector<std::vector<int>> unit_interval;
  // Units ordered by their interval at one position (scratch), and the counts per interval.
  std::vector<int> unit_order;
  std::vector<int> interval_start;
  // Prefix cell (i, j) over the units: the units agreeing on the intervals of the first i X
  // attributes and the first j Y attributes. The levels (i, 0) are kept for every i; of the
  // levels with j >= 1 only two X prefix lengths at a time: upper (i) and lower (i - 1),
  // entry j - 1.
  std::vector<PrefixLevel> x_levels;
  std::vector<PrefixLevel> upper;
  std::vector<PrefixLevel> lower;
  // Per unit: the running sum of the terms of the X prefix length at hand.
  std::vector<double> unit_sum;
  // Per cell of the level at hand: its chain term.
  std::vector<double> term_of_cell;
  // Whether the arrays sized by the full cells are kept after a pair with many of them (and
  // an outcome keeps the storage of such a pair): set for a search's lone worker, which no
  // other worker's arrays add to, and which would otherwise pay for their pages again at
  // every large pair.
  bool keep_arrays = false;
};

// measure_rows, cell by cell: for the worker's pair on its interval state (the interval row
// lists are not needed: an interval's rows are its values' rows), working in the worker's
// tally, fills out with the cell of every row and every cell's measures and bounds; the
// console text is the standard one. The row-by-row work fields (gathered lists,
// prefixes, current_group) are not used.
void measure_rows_by_cell(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out);

}  // namespace pairmerge
