// Measures and result-list offer of an accepted set pair.
#include "pairsift/sift_result.h"

#include <algorithm>
#include <cmath>

#include "engine/mi_search.h"

namespace pairsift {

namespace {

// Both interval bounds of a transaction attribute in a result: the value "present".
constexpr double kPresent = 1.0;

double quotient(double numerator, double divisor) {
  return divisor == 0.0 ? 0.0 : numerator / divisor;
}

// Copies a counted list (entry 0 the size) into the attribute list and bounds of one side.
void copy_side(const std::vector<int>& saved, std::vector<int>& attrs, std::vector<double>& low,
               std::vector<double>& high, int& size) {
  size = saved[0];
  for (int i = 1; i <= size; ++i) {
    attrs[i - 1] = saved[i];
    low[i - 1] = kPresent;
    high[i - 1] = kPresent;
  }
  std::sort(attrs.begin(), attrs.begin() + size);
}

}  // namespace

void set_pair_measures(mining::Measures& m, int joint_rows, int x_rows, int y_rows,
                       int total_rows) {
  const double joint = static_cast<double>(joint_rows);
  const double x = static_cast<double>(x_rows);
  const double y = static_cast<double>(y_rows);
  m.current_joint_weight = joint;
  m.current_x_weight = x;
  m.current_y_weight = y;
  m.current_p = quotient(joint, static_cast<double>(total_rows));
  m.current_recall = quotient(joint, x);
  m.current_opp_recall = quotient(joint, y);
  m.current_allconf = quotient(joint, std::max(x, y));
  m.current_entropy =
      m.current_p == 0.0 ? 0.0 : 0.0 - m.current_p * (std::log(m.current_p) / std::log(2.0));
  m.current_ratio = quotient(m.current_mi, m.current_entropy);
}

void offer_result(mining::MiSearch& s) {
  mining::ResultList& list = s.result_list;
  mining::ResultRecord& c = list.candidate;
  copy_side(s.pair.saved_x[0], c.x_attrs, c.x_low, c.x_high, c.x_size);
  copy_side(s.pair.saved_y[0], c.y_attrs, c.y_low, c.y_high, c.y_size);
  list.offer_candidate(s.measures);
}

}  // namespace pairsift
