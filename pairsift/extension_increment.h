// The information one extension step adds to a set pair: a chain-rule sum of conditional
// co-occurrence terms of the new attribute with the attributes of the other side.
#pragma once

#include <cstdint>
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
// side's later attributes E_1 .. E_d: level d of the side's partitions. A group keeps its id
// from level to level while its rows lack the new attribute; the rows that hold it move to
// a new id, so that a level costs work in proportion to those rows and to its groups, not
// to R(E_0).
struct PartitionLevel {
  int attribute = -1;    // E_d, the attribute of this level (E_0 on level 0)
  int id_count = 0;      // ids 0 .. id_count-1: those of the level above and the new ones
  int first_new = 0;     // the first id this level added (the level above's id_count)
  std::vector<int> order;   // ids of the non-empty groups in walk order (E_1 slowest)
  std::vector<int> rank;    // per id: its place in order, -1 for an empty group
  // Per place in order, k + 2 entries: rows of the group whose reach is at least j.
  std::vector<int> counts;
  std::vector<int> parent;  // per new id (id - first_new): the id it split from
  // moved[0 .. moved_count-1]: the rows of R(E_0) holding E_d, whose id changed here.
  std::vector<int> moved;
  std::size_t moved_count = 0;
  int all_present = -1;     // the id of the group holding E_1 .. E_d, -1 when empty
};

// Partitions of one side for the prefixes E_0, E_0..E_1, ...; level d stays valid while the
// side starts with the attributes it was built for and the other side is unchanged, so a
// depth-first search that adds one attribute at a time adds or drops one level per step.
struct SidePartitions {
  std::vector<PartitionLevel> levels;
  int depth = 0;  // levels 0 .. depth-1 describe the last side seen
  std::vector<int> other_side;  // O_0 .. O_k of the other side the levels were counted for
  // Changes whenever the levels do: names the partition a count was made over.
  long long version = 0;
  // Per row number of R(E_0): its group id at level depth-1.
  std::vector<int> group_of;
  // Per row number of R(E_0): its cell, group * (k + 2) + reach, where the reach is the
  // number of leading attributes O_0, O_1, ... of the other side present in the row.
  std::vector<int> cell;
};

// Work lists of the increments of one search context, kept between calls. A scratch belongs
// to one search context: its partitions describe that context's rows.
struct IncrementScratch {
  SidePartitions x_side;
  SidePartitions y_side;
  // Per cell (group id and reach): rows holding the new attribute; all zero between calls.
  std::vector<int> hits;
  // Per group id: whether hits holds some of its rows (2: summed from the top already).
  std::vector<char> touched;
  std::vector<int> touched_ids;  // those ids
  std::vector<int> new_id;       // per id of the level above: the id of its part with E_d
  // The last step's hits, kept for the level that adds its attribute when its pair grows:
  // the groups with some, in walk order, and per group k + 2 counts summed from the top;
  // counted over version saved_version of side saved_side (0: X, 1: Y, -1: none) with
  // attribute saved_with.
  std::vector<int> saved_groups;
  std::vector<int> saved_hits;
  int saved_side = -1;
  long long saved_version = -1;
  int saved_with = -1;
  // Left by each X or Y step: the number of rows holding every attribute of the extended
  // side.
  int extended_rows = 0;
  // Per depth of the search: the rows of the pair being grown there, as a bitset, when its
  // children's rows are found by ANDs (set_extension).
  std::vector<std::vector<std::uint64_t>> joint_bits;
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
