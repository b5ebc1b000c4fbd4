// Chain terms, weights, markers and measures shared by both strategies of measure_rows.
#include "pairmerge/cell_measure.h"

#include <algorithm>
#include <cmath>

#include "pairmerge/cell_measure_by_cell.h"
#include "pairmerge/cell_measure_plain.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

double log2_of(double z) { return std::log(z) / std::log(2.0); }

double first_chain_term(double p_joint, double p_x, double p_y) {
  // The negated test also catches NaN, which 0 / 0 gives when the total weight is 0, so such a
  // term counts as 0.0. For p_joint 0.25, p_x 0.5 and p_y 0.25, z is 2 and the term is 0.25.
  if (!(p_joint > 0.0)) return 0.0;
  const double z = p_joint / (p_x * p_y);
  if (!(z > 0.0)) return 0.0;
  return p_joint * log2_of(z);
}

double conditional_chain_term(double p_xyc, double p_c, double p_xc, double p_yc) {
  if (!(p_xyc > 0.0)) return 0.0;
  const double z = p_xyc * p_c / (p_xc * p_yc);
  if (!(z > 0.0)) return 0.0;
  return p_xyc * log2_of(z);
}

const char* chain_marker(int a, int b) {
  if (a == 1) return "error1";
  if (b == 1) return "error2";
  return "error3";
}

std::string row_markers(int m, int k) {
  std::string markers;
  for (int a = 1; a <= m; ++a) {
    for (int b = 1; b <= k; ++b) {
      // Only (1, 1) is left out, because its term writes no marker. The X length runs in the outer
      // loop, as in chain_sum: m = 2 and k = 2 give error1, error2, error3 for (1, 2), (2, 1), (2,
      // 2).
      if (a + b >= 3) markers += chain_marker(a, b);
    }
  }
  return markers;
}

double rows_weight(const mining::Table& table, const std::vector<int>& rows) {
  double sum = 0.0;
  for (int r : rows) sum += static_cast<double>(table.weights[r]);
  return sum;
}

// current_mi must be set before the call, since the ratio divides it by the entropy. Weights 2, 4
// and 5 out of 8 give p 0.25, recall 0.5, opp_recall 0.4, allconf 0.4 and entropy 0.5.
void set_cell_measures(mining::Measures& m, double w_joint, double w_x, double w_y, double total) {
  m.current_joint_weight = w_joint;
  m.current_x_weight = w_x;
  m.current_y_weight = w_y;
  m.current_p = total == 0.0 ? 0.0 : w_joint / total;
  m.current_recall = w_x == 0.0 ? 0.0 : w_joint / w_x;
  m.current_opp_recall = w_y == 0.0 ? 0.0 : w_joint / w_y;
  const double larger = std::max(w_x, w_y);
  m.current_allconf = larger == 0.0 ? 0.0 : w_joint / larger;
  const double p = m.current_p;
  // Subtracting from 0.0 instead of negating keeps the entropy of p = 1 at 0.0 rather than -0.0;
  // the ratio is then 0.0 too.
  m.current_entropy = p == 0.0 ? 0.0 : 0.0 - p * (std::log(p) / std::log(2.0));
  m.current_ratio = m.current_entropy == 0.0 ? 0.0 : m.current_mi / m.current_entropy;
}

void measure_pair(const MergeProblem& problem, MergeWorker& worker, PairOutcome& out,
                  CellStrategy strategy) {
  if (strategy == CellStrategy::kPlain) {
    measure_rows_plain(problem, worker, out);
  } else {
    measure_rows_by_cell(problem, worker, out);
  }
}

void measure_rows(const MergeProblem& problem, MergeWorker& worker, MergeSink& sink,
                  CellStrategy strategy) {
  PairOutcome out;
  measure_pair(problem, worker, out, strategy);
  commit_cells(sink, out, problem.table, problem.domains);
}

}  // namespace pairmerge
