// Pairwise information of pairsift: the co-occurrence term of the mutual information of
// every left attribute with every right attribute, with their mean and standard deviation.
#pragma once

namespace pairsift {

struct SiftContext;

struct SiftProblem;

// The co-occurrence term of two attributes present together in c of n rows, present in
// count_x and count_y rows each: (c / n) * log2((c * n) / (count_x * count_y)), products
// formed as doubles; 0.0 when c is 0.
double pairwise_value(int c, int n, int count_x, int count_y);

// The plain strategy for one pair: the number of rows holding left attribute x and right
// attribute y, by walking both present-row lists.
int plain_joint_count(const SiftProblem& s, int x, int y);

// Fills pairwise_mi (left x right), pairwise_max, pairwise_mean and pairwise_sd, and lists
// in starting_joint_rows the joint row count of every pair with a positive value, left
// attribute by left attribute, right attributes ascending (the order the search starts its
// pairs in). Writes "x:<x>" per left attribute, then
// "avgPairwiseMi:<mean>" and "standard deviation: <sd>" to the console. A pair with an
// attribute present in no row holds 0.0 and counts only in the number of pairs.
void compute_pairwise_mi(SiftContext& s);

}  // namespace pairsift
