// Results of pairsift: the measures of an accepted set pair and its offer to the result list.
#pragma once

#include <vector>

namespace mining {
struct Measures;
struct ResultList;
}  // namespace mining

namespace pairsift {

struct SetPair;

// Sets the measures other than current_mi from row counts: joint_rows = rows where every
// attribute of the pair is present, x_rows and y_rows = rows where every attribute of the
// X side (Y side) is present, total_rows = row_count. p = joint / total, recall = joint / x,
// opp_recall = joint / y, allconf = joint / max(x, y), entropy = -p log2 p and
// ratio = current_mi / entropy; each quotient is 0.0 where its divisor is 0, and entropy
// is 0.0 where p is 0. The three row counts are kept as the measures' weights.
void set_pair_measures(mining::Measures& m, int joint_rows, int x_rows, int y_rows,
                       int total_rows);

// The mutual information, in bits, of the events "every X attribute present" and "every Y
// attribute present" over total_rows rows, from the 2x2 table of row counts: both
// (joint_rows), X only, Y only, neither. Each cell with rows adds
// (cell / total) * log2(cell * total / (its X margin * its Y margin)), the products formed
// exactly in 64-bit integers and the cells added in that order; a cell without rows adds 0.
// A sum that rounding leaves below 0 reads 0. The value depends on the four counts alone,
// so every search that reaches the pair gives it the same bits.
double set_pair_information(int joint_rows, int x_rows, int y_rows, int total_rows);

// Offers the set pair with the measures m to the list: every attribute of its X and Y sets
// by number (numbers[id]) with the interval [1, 1], each side sorted ascending.
void offer_result(mining::ResultList& list, const SetPair& pair, const std::vector<int>& numbers,
                  const mining::Measures& m);

}  // namespace pairsift
