// Interval scores from per-interval terms kept up to date.
#include "pairmerge/interval_score_cache.h"

#include <cmath>

#include "pairmerge/merge_context.h"

namespace pairmerge {

// Keeps the intervals of each attribute in a pair as a chain of heads linked by next_head_, with a
// row count and a term stored at each head. start lays out one interval per value, merged joins
// two neighbours without a walk, and score follows the chain from value 0. merged reads the links
// the previous call left, so joins must be noted one by one after start.
double interval_term(int c, double n) {
  const double p = c / n;
  return p * (std::log(p) / std::log(2.0));
}

namespace {

// interval_term from the problem's table of terms when it has one for c.
double term_of(const MergeProblem& problem, int c, double n) {
  // The lookup goes by c alone, so n must be the row count the table of terms stands for; both
  // callers pass the problem's row count.
  const std::vector<double>& terms = problem.interval_terms;
  if (c >= 0 && static_cast<std::size_t>(c) < terms.size()) return terms[c];
  return interval_term(c, n);
}

}  // namespace

void IntervalScoreCache::start_attribute(const MergeProblem& problem, int a) {
  const int n = problem.domains.distinct_count[a];
  const double rows = static_cast<double>(problem.table.row_count);
  std::vector<int>& count = count_[a];
  std::vector<double>& term = term_[a];
  std::vector<int>& next = next_head_[a];
  std::vector<int>& head = head_of_last_[a];
  count.resize(n);
  term.resize(n);
  next.resize(n);
  head.resize(n);
  for (int v = 0; v < n; ++v) {
    count[v] = problem.domains.value_groups[a][v].row_count;
    term[v] = term_of(problem, count[v], rows);
    next[v] = v + 1 < n ? v + 1 : -1;
    head[v] = v;
  }
}

void IntervalScoreCache::start(const MergeProblem& problem, const EvaluatedPair& pair) {
  const std::size_t attributes = problem.domains.distinct_count.size();
  // The outer lists are renewed only when the attribute count changes. Otherwise attributes
  // outside the pair keep entries of earlier pairs, which must not be read.
  if (count_.size() != attributes) {
    count_.assign(attributes, {});
    term_.assign(attributes, {});
    next_head_.assign(attributes, {});
    head_of_last_.assign(attributes, {});
  }
  for (int i = 1; i <= pair.x[0]; ++i) start_attribute(problem, pair.x[i]);
  for (int i = 1; i <= pair.y[0]; ++i) start_attribute(problem, pair.y[i]);
}

int IntervalScoreCache::merged(const MergeProblem& problem, const IntervalState&, int a,
                               int index) {
  // index ends the interval of head; index + 1 heads the one it takes in.
  const int head = head_of_last_[a][index];
  const int joined = index + 1;
  count_[a][head] += count_[a][joined];
  term_[a][head] =
      term_of(problem, count_[a][head], static_cast<double>(problem.table.row_count));
  // With intervals {0,1}, {2}, {3} and index 1, head is 0, joined is 2 and after is 3, so the
  // grown interval ends at value 2 and head_of_last_ there becomes 0. When after is -1, the end is
  // the attribute's last value.
  const int after = next_head_[a][joined];
  next_head_[a][head] = after;
  const int last = after < 0 ? static_cast<int>(head_of_last_[a].size()) - 1 : after - 1;
  head_of_last_[a][last] = head;
  return head;
}

double IntervalScoreCache::score(const MergeProblem& problem, const std::vector<int>& set) const {
  const double rows = static_cast<double>(problem.table.row_count);
  double running = 0.0;
  double score = 0.0;
  for (int i = 1; i <= set[0]; ++i) {
    const int a = set[i];
    // The walk below reads head 0 unchecked, so an attribute without values must be skipped.
    if (problem.domains.distinct_count[a] == 0) continue;
    const std::vector<double>& term = term_[a];
    const std::vector<int>& next = next_head_[a];
    for (int head = 0; head >= 0; head = next[head]) {
      // The running sum is kept per attribute set, not reset per attribute. With one attribute, 4
      // rows and two intervals of 2, each term is -0.5, running goes to -0.5 and -1, and the score
      // is 2 + 4 = 6.
      running = running + term[head];
      score = score + rows * std::fabs(running);
    }
  }
  return score;
}

}  // namespace pairmerge
