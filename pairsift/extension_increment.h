// The information one extension step adds to a set pair: a chain-rule sum of conditional
// co-occurrence terms of the new attribute with the attributes of the other side.
#pragma once

#include <vector>

namespace pairsift {

struct SiftProblem;
struct SetPair;

// Kinds of extension step.
inline constexpr int kStartingPair = 0;
inline constexpr int kXStep = 1;
inline constexpr int kYStep = 2;

// The conditional co-occurrence term of an X-side and a Y-side attribute within a condition
// of condition_rows rows: x_rows and y_rows of them hold each attribute, both_rows hold both.
// (both / n) * log2((both * condition) / (x * y)), products formed as doubles.
double conditional_term(int x_rows, int y_rows, int both_rows, int condition_rows, int n);

// The present rows of the first attribute E_0 of one side, grouped by the presence of that
// side's later attributes E_1 .. E_d: the groups in walk order (rows without E_1 before rows
// with it, E_1 varying slowest), each group ascending, empty groups left out.
struct RowPartition {
  int attribute = -1;     // E_d, the attribute of this level (E_0 on level 0)
  std::vector<int> rows;  // the groups one after the other
  std::vector<int> ends;  // end offset in rows of each group
  // Per group g, entry g * (k + 2) + j: rows of the group whose reach is at least j.
  std::vector<int> reach_count;
  int all_present = -1;   // the group of rows holding E_1 .. E_d, -1 when there is none
};

// Partitions of one side for the prefixes E_0, E_0..E_1, ...; level d stays valid while the
// side starts with the attributes it was built for and the other side is unchanged, so a
// depth-first search that adds one attribute at a time refines its last partition once
// instead of rebuilding it.
struct SidePartitions {
  std::vector<RowPartition> levels;
  int valid = 0;  // levels 0 .. valid-1 hold the partitions of the last side seen
  std::vector<int> other_side;  // O_0 .. O_k of the other side the levels were counted for
  // Per row number of R(E_0): its reach, the number of leading attributes O_0, O_1, ... of
  // the other side present in it.
  std::vector<int> reach;
  // Per row number of R(E_0): its group in level group_level (-1: none yet). One array for
  // all levels, refilled when another level is asked for, so that deep searches do not hold
  // a row-count array per level.
  std::vector<int> group_of;
  int group_level = -1;
};

// Work lists of the increments of one search context, kept between calls. A scratch belongs
// to one search context: its partitions describe that context's rows.
struct IncrementScratch {
  SidePartitions x_side;
  SidePartitions y_side;
  std::vector<int> hits;  // per group and reach: rows holding the new attribute
  // Left by each X or Y step: the number of rows holding every attribute of the extended
  // side.
  int extended_rows = 0;
};

// The increment of the set pair after a step of the given kind: kStartingPair gives the
// pairwise value of the one-by-one pair; kXStep (kYStep) the sum, from 0.0, of the
// terms of the last X (Y) attribute E_m with each attribute O_j of the other side, within
// the present rows of the first attribute E_0 of the extended side, split by absence
// (first) and presence of E_1 .. E_m-1 (E_1 slowest), and narrowed to the rows where
// O_0 .. O_j-1 are present; the terms are added in that order and only when both
// attributes occur together within their condition. The scratch belongs to the caller's
// worker.
double set_increment(const SiftProblem& s, const SetPair& pair, int kind,
                     IncrementScratch& scratch);

}  // namespace pairsift
