// Measures and result-list offer of an accepted set pair.
#include "pairsift/sift_result.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/result_list.h"
#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// Both interval bounds of a transaction attribute in a result: the value "present".
constexpr double kPresent = 1.0;

// An exact comparison is enough: divisors are row counts or an entropy, which is exactly 0.0 when
// the pair is in every row.
double quotient(double numerator, double divisor) {
  return divisor == 0.0 ? 0.0 : numerator / divisor;
}

// Copies one side of a set pair, by number, into the attribute list and bounds of a record
// side.
void copy_side(const std::vector<int>& set, int set_size, const std::vector<int>& numbers,
               std::vector<int>& attrs, std::vector<double>& low, std::vector<double>& high,
               int& size) {
  size = set_size;
  // Writes by index without resizing, so the record's vectors must already have room for set_size
  // entries.
  for (int i = 0; i < size; ++i) {
    attrs[i] = numbers[set[i]];
    low[i] = kPresent;
    high[i] = kPresent;
  }
  // Sorts only the filled part, since later entries are not of this pair. The bounds need no
  // reordering because they are all equal.
  std::sort(attrs.begin(), attrs.begin() + size);
}

}  // namespace

double set_pair_information(int joint_rows, int x_rows, int y_rows, int total_rows) {
  const std::int64_t n = total_rows;
  const std::int64_t x = x_rows;
  const std::int64_t y = y_rows;
  const std::int64_t both = joint_rows;
  struct Cell {
    std::int64_t rows;
    std::int64_t x_margin;
    std::int64_t y_margin;
  };
  // With n = 10, x = 4, y = 5 and 3 joint rows, the cells hold 3, 1, 2 and 4 rows.
  const Cell cells[] = {{both, x, y},
                        {x - both, x, n - y},
                        {y - both, n - x, y},
                        {n - x - y + both, n - x, n - y}};
  double sum = 0.0;
  for (const Cell& cell : cells) {
    // Skipping empty cells avoids log2(0), and a cell with rows has two margins at least as large,
    // so the divisor below is positive.
    if (cell.rows <= 0) continue;
    const double share = static_cast<double>(cell.rows) / static_cast<double>(n);
    // Each product of two int counts fits in 64 bits, where int arithmetic could overflow.
    const double ratio = static_cast<double>(cell.rows * n) /
                         static_cast<double>(cell.x_margin * cell.y_margin);
    sum += share * std::log2(ratio);
  }
  return sum > 0.0 ? sum : 0.0;
}

// The caller must set current_mi first, because current_ratio is computed from it.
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
  // Subtracting from 0.0 gives plain 0.0 at p = 1, where negation would give -0.0. For p = 0.25
  // the entropy is 0.5.
  m.current_entropy =
      m.current_p == 0.0 ? 0.0 : 0.0 - m.current_p * (std::log(m.current_p) / std::log(2.0));
  m.current_ratio = quotient(m.current_mi, m.current_entropy);
}

void offer_result(mining::ResultList& list, const SetPair& pair, const std::vector<int>& numbers,
                  const mining::Measures& m) {
  // Fills the list's own candidate record in place, so each offer overwrites the previous one.
  mining::ResultRecord& c = list.candidate;
  copy_side(pair.x_set, pair.x_size, numbers, c.x_attrs, c.x_low, c.x_high, c.x_size);
  copy_side(pair.y_set, pair.y_size, numbers, c.y_attrs, c.y_low, c.y_high, c.y_size);
  list.offer_candidate(m);
}

}  // namespace pairsift
