// Pairwise information of pairsift: the co-occurrence term of the mutual information of
// every left attribute with every right attribute, with their mean and standard deviation.
#pragma once

namespace mining {
struct AttributePartition;
}

namespace pairsift {

struct AttributeIds;
struct SiftContext;
struct SiftProblem;
struct SiftState;

// The co-occurrence term of two attributes present together in c of n rows, present in
// count_x and count_y rows each: (c / n) * log2((c * n) / (count_x * count_y)), products
// formed as doubles; 0.0 when c is 0.
double pairwise_value(int c, int n, int count_x, int count_y);

// The plain strategy for one pair: the number of rows holding left attribute x and right
// attribute y, by walking both present-row lists.
int plain_joint_count(const SiftProblem& s, int x, int y);

// Fills pairwise_mi (present left x present right attributes, by id: row x, column
// y - left_ids) with the value of every pair that shares a row, pairwise_max, pairwise_mean
// and pairwise_sd, and lists in starting_joint_rows the joint row count of every pair with a
// positive value, left attribute by left attribute, right attributes ascending (the order the
// search starts its pairs in). Writes "x:<x>" for every left attribute number, present or
// not, then "avgPairwiseMi:<mean>" and "standard deviation: <sd>" to the console. A pair
// that shares no row (an attribute present in no row among them) holds 0.0: it counts in
// the number of pairs, adds nothing to the sum and (0 - mean)^2 to the squared deviations.
// Needs the partition and the domains. The rows each left attribute shares are counted on up
// to threads threads, a block of left attributes at a time; the values are taken in order.
void compute_pairwise_mi(SiftContext& s, int threads = 1);

// The sum, over every left attribute number x and within it every right attribute number
// y, ascending, of (value(x, y) - pairwise_mean)^2, added in that order, where value is the
// table's value of a pair of present attributes and 0.0 for every other pair. The terms of
// a run of 0.0 pairs are all the same and are added at once, exactly as one by one.
double squared_deviations(const AttributeIds& ids, const mining::AttributePartition& p,
                          const SiftState& sift);

}  // namespace pairsift
