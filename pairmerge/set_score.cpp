// One side's score re-summed from the lowest changed interval head, with rigorous bounds.
#include "pairmerge/set_score.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Unit roundoff of double.
constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;
// Covers the rounding of the sums of the bounds themselves (fewer than 10^6 merges a side).
constexpr double kBoundSlack = 1e-9;

// Relative bound on the rounding of the score's two running sums over heads intervals: the
// computed score lies within a factor 1 +- this of the real-arithmetic score of the same
// terms (all terms are <= 0, so every partial sum has one sign).
double sum_error(long long heads) { return (4.0 * static_cast<double>(heads) + 16.0) * kUnit; }

}  // namespace

void SetScore::start(const MergeProblem& problem, const IntervalScoreCache& cache,
                     const std::vector<int>& set, bool lazy) {
  set_ = &set;
  rows_ = static_cast<double>(problem.table.row_count);
  lazy_ = lazy;
  const int size = set[0];
  running_before_.resize(static_cast<std::size_t>(size));
  score_before_.resize(static_cast<std::size_t>(size));
  term_sum_ = 0.0;
  heads_ = 0;
  for (int p = 0; p < size; ++p) {
    const int a = set[p + 1];
    const int n = problem.domains.distinct_count[a];
    running_before_[p].resize(static_cast<std::size_t>(n));
    score_before_[p].resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) term_sum_ += cache.term(a, v);
    heads_ += n;
  }
  term_sum_error_ = sum_error(heads_) * std::fabs(term_sum_);
  dirty_ = true;
  dirty_position_ = 0;
  dirty_head_ = 0;
  exact(cache);
}

void SetScore::resum(const IntervalScoreCache& cache, int p0, int h0) {
  const std::vector<int>& set = *set_;
  double running = 0.0;
  double score = 0.0;
  if (p0 < set[0] && !(p0 == 0 && h0 == 0)) {
    running = running_before_[p0][h0];
    score = score_before_[p0][h0];
  }
  for (int p = p0; p < set[0]; ++p) {
    const int a = set[p + 1];
    if (running_before_[p].empty()) continue;
    double* run_before = running_before_[p].data();
    double* score_before = score_before_[p].data();
    for (int head = p == p0 ? h0 : 0; head >= 0; head = cache.next_head(a, head)) {
      run_before[head] = running;
      score_before[head] = score;
      running = running + cache.term(a, head);
      score = score + rows_ * std::fabs(running);
    }
  }
  value_ = score;
}

double SetScore::exact(const IntervalScoreCache& cache) {
  if (!dirty_) return value_;
  resum(cache, dirty_position_, dirty_head_);
  dirty_ = false;
  const double e = 2.0 * sum_error(heads_) + 4.0 * kUnit;
  exact_low_real_ = value_ - value_ * e;
  exact_high_real_ = value_ + value_ * e;
  decrease_ = 0.0;
  increase_ = 0.0;
  return value_;
}

void SetScore::merged(const IntervalScoreCache& cache, int a, int head, double first,
                      double second, double joined) {
  if (!lazy_) {
    // The other side may share attributes with this one, so no stored prefix is trusted.
    dirty_ = true;
    dirty_position_ = 0;
    dirty_head_ = 0;
    exact(cache);
    return;
  }
  const std::vector<int>& set = *set_;
  for (int p = 0; p < set[0]; ++p) {
    if (set[p + 1] != a) continue;
    // In real arithmetic the merge lowers the score by rows * (|R| + delta * later) with R
    // the running sum at the head and delta the rise of the terms; |R| <= |sum of terms|.
    const double delta = joined - first - second;
    const double delta_error =
        4.0 * kUnit * (std::fabs(joined) + std::fabs(first) + std::fabs(second));
    const double rise = std::max(delta, 0.0) + delta_error;
    const double fall = std::max(-delta, 0.0) + delta_error;
    const double heads = static_cast<double>(heads_);
    const double sum_bound = std::fabs(term_sum_) + term_sum_error_;
    decrease_ += rows_ * (sum_bound + rise * heads) * (1.0 + 8.0 * kUnit);
    increase_ += rows_ * fall * heads * (1.0 + 8.0 * kUnit);
    term_sum_ += delta;
    term_sum_error_ += 8.0 * kUnit * (std::fabs(term_sum_) + std::fabs(delta)) + delta_error;
    heads_ -= 1;
    if (!dirty_ || p < dirty_position_ || (p == dirty_position_ && head < dirty_head_)) {
      dirty_position_ = p;
      dirty_head_ = head;
    }
    dirty_ = true;
  }
  if (!dirty_) return;
  // The computed score lies within sum_error of the real score of the same terms.
  const double e = 2.0 * sum_error(heads_) + 4.0 * kUnit;
  const double low_real = exact_low_real_ - decrease_ * (1.0 + kBoundSlack);
  const double high_real = exact_high_real_ + increase_ * (1.0 + kBoundSlack);
  low_ = low_real - std::fabs(low_real) * e - std::numeric_limits<double>::denorm_min();
  high_ = high_real + std::fabs(high_real) * e + std::numeric_limits<double>::denorm_min();
}

}  // namespace pairmerge
