// Chain-rule mutual information of the cells of a pairmerge pair: the terms, the weights
// they are taken from, the console markers, the measures stored with each cell, and the
// measurement of every row of the table.
#pragma once

#include <string>
#include <vector>

namespace mining {
struct Measures;
struct Table;
}  // namespace mining

namespace pairmerge {

struct MergeProblem;
struct MergeSink;
struct MergeWorker;
struct PairOutcome;

// Rows of the table between two "row:" progress marks.
inline constexpr int kRowMarkStep = 1000;

// log2(z) as the natural logarithm of z divided by that of 2.
double log2_of(double z);

// Term of the first X and the first Y attribute: P(J) log2(P(J) / (P(X1) P(Y1))).
// 0.0 when P(J) is 0 or the logarithm would be taken of 0 (0 log 0 = 0).
double first_chain_term(double p_joint, double p_x, double p_y);

// Conditional term of a longer prefix pair: P(XYC) log2(P(XYC) P(C) / (P(XC) P(YC))).
// 0.0 when P(XYC) is 0 or the logarithm would be taken of 0.
double conditional_chain_term(double p_xyc, double p_c, double p_xc, double p_yc);

// Marker written before the term of X prefix length a and Y prefix length b (a + b >= 3):
// "error1" for a = 1, "error2" for b = 1, "error3" otherwise.
const char* chain_marker(int a, int b);

// The markers of one row's cell with m X and k Y attributes, in chain order.
std::string row_markers(int m, int k);

// Sum of the weights of the listed rows, each converted to double, in list order.
double rows_weight(const mining::Table& table, const std::vector<int>& rows);

// The measures stored with a cell besides its mi: p, recall, opp_recall, allconf, entropy
// and ratio, from the weights of the cell (w_joint), of its X side (w_x) and of its Y side
// (w_y), the total weight, and m.current_mi. A quotient with divisor 0 is 0.0, and so is
// the entropy of p = 0. The three weights are kept in the measures as well.
void set_cell_measures(mining::Measures& m, double w_joint, double w_x, double w_y, double total);

// How measure_rows computes the information of the cells.
enum class CellStrategy {
  kByCell,  // every distinct cell's terms once per pair, weights counted in one pass
  kPlain,   // every row's terms from scratch with row-list intersections (the reference)
};

// Measures the worker's pair on its interval row lists: the cell of every row, every cell's
// measures and bounds, and the console text ("row:" marks and chain markers) go into out.
// Both strategies lead the sink to write the same text, offer the same candidates in the
// same order and leave the same result list.
void measure_pair(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out,
                  CellStrategy strategy = CellStrategy::kByCell);

// measure_pair followed by commit_cells: the pair's text and offers go to the sink at once.
void measure_rows(const MergeProblem& problem, MergeWorker& worker, MergeSink& sink,
                  CellStrategy strategy = CellStrategy::kByCell);

}  // namespace pairmerge
