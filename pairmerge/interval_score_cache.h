// Scores of interval states kept up to date merge by merge: each interval's term p log2 p is
// computed when the interval forms, and a score re-sums the stored terms in the order and
// with the additions of the full computation, so the two give the same doubles.
#pragma once

#include <vector>

namespace pairmerge {

struct EvaluatedPair;
struct IntervalState;
struct MergeProblem;

// p log2 p of an interval of c rows out of n (p = c / n).
double interval_term(int c, double n);

class IntervalScoreCache {
 public:
  // Takes the state that reset_intervals leaves: every value of the pair's attributes is an
  // interval of its own.
  void start(const MergeProblem& problem, const EvaluatedPair& pair);
  // Takes note that values index and index + 1 of attribute a were joined in state; returns
  // the head of the interval that now holds both.
  int merged(const MergeProblem& problem, const IntervalState& state, int a, int index);
  // interval_score of the set, from the stored terms.
  double score(const MergeProblem& problem, const std::vector<int>& set) const;

  // The stored term of the interval whose head is value v of attribute a.
  double term(int a, int v) const { return term_[a][v]; }
  // The head of the interval after the one headed by v on attribute a; -1 after the last.
  int next_head(int a, int v) const { return next_head_[a][v]; }
  // The head of the interval whose last value is v on attribute a.
  int head_of_last(int a, int v) const { return head_of_last_[a][v]; }

 private:
  void start_attribute(const MergeProblem& problem, int a);

  // Per attribute, per value; meaningful for interval heads only.
  std::vector<std::vector<int>> count_;
  std::vector<std::vector<double>> term_;
  std::vector<std::vector<int>> next_head_;  // the next interval's head, -1 after the last
  std::vector<std::vector<int>> head_of_last_;  // meaningful for the last value of an interval
};

}  // namespace pairmerge
