// The information one extension step adds to a set pair: a chain-rule sum of conditional
// co-occurrence terms of the new attribute with the attributes of the other side.
#pragma once

#include <vector>

namespace mining {
struct MiSearch;
}

namespace pairsift {

// Kinds of extension step.
inline constexpr int kStartingPair = 0;
inline constexpr int kXStep = 1;
inline constexpr int kYStep = 2;

// The conditional co-occurrence term of an X-side and a Y-side attribute within a condition
// of condition_rows rows: x_rows and y_rows of them hold each attribute, both_rows hold both.
// (both / n) * log2((both * condition) / (x * y)), products formed as doubles.
double conditional_term(int x_rows, int y_rows, int both_rows, int condition_rows, int n);

// Row lists of the walks of one increment, kept between calls so that a search reuses them.
struct IncrementScratch {
  std::vector<std::vector<int>> absent;   // per level of the extended side
  std::vector<std::vector<int>> present;  // per level of the extended side
  std::vector<std::vector<int>> chain;    // per attribute of the other side
};

// Adds to current_mi the increment of the pair in x_set/y_set after a step of the given
// kind: kStartingPair adds the pairwise value of the one-by-one pair; kXStep (kYStep) the
// terms of the last X (Y) attribute E_m with each attribute O_j of the other side, within
// the present rows of the first attribute E_0 of the extended side, split by absence
// (first) and presence of E_1 .. E_m-1 (E_1 slowest), and narrowed to the rows where
// O_0 .. O_j-1 are present; the terms are added in that order and only when both
// attributes occur together within their condition.
void set_increment(mining::MiSearch& s, int kind, IncrementScratch& scratch);

}  // namespace pairsift
