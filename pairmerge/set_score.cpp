// One side's score: the exact real score of its terms kept in integers, rigorous bounds on
// the computed score from it, and the full walk when the bounds do not settle a question.
//
// Why the bounds hold. The terms t_1..t_K of the side's intervals (in set order) are all
// <= 0. The walk computes r_k = fl(r_{k-1} + t_k) and s = fl(s + fl(rows * |r_k|)); with
// terms of one sign, |r_k - R_k| <= gamma_K |R_k| for the real prefix sums R_k, and the
// second sum adds non-negative numbers, so the computed score lies within a factor
// 1 +- ((2K + 1) u + O(K^2 u^2)) of the real score rows * sum |R_k| of the same terms
// (u the unit roundoff); (4K + 16) u covers it for every K below 10^12. The real score is
// kept exactly: every term is a whole number of units of 2^-shift (shift is set by the
// smallest possible term, p log2 p at one row or at all rows but one), and a merge changes
// sum |R_k| by an amount that a prefix sum of the term units and of the heads gives. The
// sum is converted to a double with four roundings, which the margin of 16 u covers.
#include "pairmerge/set_score.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Unit roundoff of double.
constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;

// Relative bound on the distance of the computed score from the real score of the same
// terms over heads intervals, with the conversion of the real score to a double.
double bound_error(long long heads) {
  return (4.0 * static_cast<double>(heads) + 16.0) * kUnit + 16.0 * kUnit;
}

// The exponent of the smallest non-zero term an interval of a table of rows can have: p log2
// p is concave in p, so over c = 1 .. rows - 1 it is smallest in size at an end.
int smallest_term_exponent(int rows) {
  int smallest = 0;
  for (int c : {1, rows - 1}) {
    const double t = std::fabs(interval_term(c, static_cast<double>(rows)));
    if (t > 0 && std::isfinite(t)) smallest = std::min(smallest, std::ilogb(t));
  }
  return smallest;
}

}  // namespace

bool SetScore::units_of(double t, Wide& units) const {
  // Scaling by a power of two is exact; the scaled term must be a whole number.
  const double v = std::fabs(t) * unit_up_;
  if (v < 0x1p63) {
    const auto whole = static_cast<std::int64_t>(v);
    units = whole;
    return static_cast<double>(whole) == v;
  }
  if (!(v < 0x1p120)) return false;  // too large, infinite or not a number
  // From 2^63 on every double is whole: split it at 2^64 (both parts exact).
  const auto high = static_cast<std::int64_t>(v * 0x1p-64);
  const double low = v - static_cast<double>(high) * 0x1p64;
  units = (static_cast<Wide>(high) << 64) + static_cast<Wide>(static_cast<std::uint64_t>(low));
  return true;
}

void SetScore::tree_add(int slot, Wide packed, int other_slot, Wide other_packed) {
  // The two update paths rise until they meet; from there on one walk adds both.
  const int size = static_cast<int>(tree_.size());
  int i = slot + 1;
  int j = other_slot + 1;
  while (i < size || j < size) {
    if (i == j) {
      const Wide both = packed + other_packed;
      for (; i < size; i += i & -i) tree_[i] += both;
      return;
    }
    if (i < j) {
      tree_[i] += packed;
      i += i & -i;
    } else {
      tree_[j] += other_packed;
      j += j & -j;
    }
  }
}

SetScore::Wide SetScore::tree_prefix(int slot) const {
  Wide packed = 0;
  for (int i = slot; i > 0; i -= i & -i) packed += tree_[i];
  return packed;
}

void SetScore::start(const MergeProblem& problem, const IntervalScoreCache& cache,
                     const std::vector<int>& set, bool lazy) {
  problem_ = &problem;
  set_ = &set;
  rows_ = static_cast<double>(problem.table.row_count);
  lazy_ = lazy;
  dirty_ = false;
  value_ = cache.score(problem, set);
  tracked_ = false;
  if (!lazy) return;

  const int size = set[0];
  offset_.resize(static_cast<std::size_t>(size) + 1);
  long long slots = 0;
  for (int p = 0; p < size; ++p) {
    offset_[p] = static_cast<int>(slots);
    slots += problem.domains.distinct_count[set[p + 1]];
  }
  offset_[size] = static_cast<int>(slots);
  heads_ = slots;
  shift_ = 52 - smallest_term_exponent(problem.table.row_count);
  // A term is below 1, so the sum of the units of all terms stays below heads * 2^shift
  // (merging only lowers it), and sum |R_k| below heads^2 * 2^shift. The tree packs the
  // units above 32 bits of heads. Keep all of it clear of 2^126.
  const int width = std::bit_width(static_cast<unsigned long long>(slots));
  if (slots >= std::numeric_limits<int>::max() || 2 * width + shift_ > 124 ||
      width + shift_ + kHeadBits > 124) {
    return;
  }
  unit_scale_ = std::ldexp(rows_, -shift_);
  unit_up_ = std::ldexp(1.0, shift_);
  tree_.assign(static_cast<std::size_t>(slots) + 1, 0);
  Wide running = 0;
  real_score_ = 0;
  for (int p = 0; p < size; ++p) {
    const int a = set[p + 1];
    const int n = problem.domains.distinct_count[a];
    for (int v = 0; v < n; ++v) {
      Wide units = 0;
      if (!units_of(cache.term(a, v), units)) return;
      running += units;
      real_score_ += running;
      tree_[offset_[p] + v + 1] = (units << kHeadBits) + 1;
    }
  }
  // The linear build of the Fenwick tree: each node passes its sum on to its parent.
  const int size_tree = static_cast<int>(tree_.size());
  for (int i = 1; i < size_tree; ++i) {
    const int parent = i + (i & -i);
    if (parent < size_tree) tree_[parent] += tree_[i];
  }
  tracked_ = true;
}

void SetScore::bound() {
  if (!tracked_) {
    low_ = -std::numeric_limits<double>::infinity();
    high_ = std::numeric_limits<double>::infinity();
    return;
  }
  // Two halves converted and added: at most three roundings, inside the margin.
  const auto high_half = static_cast<std::int64_t>(real_score_ >> 64);
  const auto low_half = static_cast<std::uint64_t>(real_score_);
  const double whole = static_cast<double>(high_half) * 0x1p64 + static_cast<double>(low_half);
  const double real = whole * unit_scale_;
  const double margin = real * bound_error(heads_);
  low_ = real - margin;
  high_ = real + margin;
}

double SetScore::exact(const IntervalScoreCache& cache) {
  if (!dirty_) return value_;
  value_ = cache.score(*problem_, *set_);
  dirty_ = false;
  return value_;
}

void SetScore::merged(const IntervalScoreCache& cache, int a, int head, int second_head,
                      double first, double second, double joined) {
  if (!lazy_) {
    // The other side may share attributes with this one: rescore at once.
    dirty_ = true;
    exact(cache);
    return;
  }
  const std::vector<int>& set = *set_;
  for (int p = 0; p < set[0]; ++p) {
    if (set[p + 1] != a) continue;
    dirty_ = true;
    if (!tracked_) continue;
    Wide u_first = 0;
    Wide u_second = 0;
    Wide u_joined = 0;
    if (!units_of(first, u_first) || !units_of(second, u_second) ||
        !units_of(joined, u_joined)) {
      tracked_ = false;
      continue;
    }
    // With c_j the heads at or after j, sum |R_k| = sum_j |t_j| c_j. The merge lowers c_j by
    // one below the head, and the joined interval takes the place of the two with the
    // second's count.
    const int slot = offset_[p] + head;
    const Wide packed_below = tree_prefix(slot);
    const Wide below = packed_below >> kHeadBits;
    const auto heads_below = static_cast<long long>(packed_below & kHeadMask);
    const Wide after = static_cast<Wide>(heads_ - heads_below - 1);
    real_score_ += after * (u_joined - u_first - u_second) - below - u_first;
    tree_add(slot, (u_joined - u_first) * (Wide{1} << kHeadBits), offset_[p] + second_head,
             -(u_second << kHeadBits) - 1);
    heads_ -= 1;
  }
  if (dirty_) bound();
}

}  // namespace pairmerge
