// The plain strategy: walks over value row lists with merge-intersections.
#include "pairsift/plain_strategy.h"

#include "pairsift/extension_increment.h"
#include "pairsift/row_sets.h"
#include "pairsift/sift_context.h"

namespace pairsift {

// Any v other than 1 yields the complement. The cursor c advances only on a match, so present must
// be strictly ascending: with row_count 5 and present {1, 3}, the result is {0, 2, 4}.
std::vector<int> plain_rows_of_value(const SiftProblem& s, int a, int v) {
  const std::vector<int>& present = present_rows(s, a);
  if (v == 1) return present;
  std::vector<int> absent;
  std::size_t c = 0;
  for (int i = 0; i < s.table.row_count; ++i) {
    if (c < present.size() && present[c] == i) {
      ++c;
    } else {
      absent.push_back(i);
    }
  }
  return absent;
}

namespace {

// Sums the terms that pair the newest attribute of the extended side, extended_[m_], with each
// attribute of the other side. The older extended attributes form the condition: the first fixed
// at 1, those between at 0 and 1. The other side's attributes then join it one by one at value 1.
// Extending to {a, b, c} against {p, q} gives at most four terms: c with p under a=1, b=v, and c
// with q under a=1, b=v, p=1, for v = 0 and 1.
class PlainWalk {
 public:
  // Keeps pointers into pair, which must outlive the walk. The extended side needs at least two
  // attributes, since run() reads extended_[1].
  PlainWalk(const SiftProblem& s, const SetPair& pair, bool x_step)
      : s_(s),
        x_step_(x_step),
        extended_(x_step ? pair.x_set.data() : pair.y_set.data()),
        m_((x_step ? pair.x_size : pair.y_size) - 1),
        other_(x_step ? pair.y_set.data() : pair.x_set.data()),
        k_((x_step ? pair.y_size : pair.x_size) - 1) {}

  // Call once per object: sum_ is never reset.
  double run() {
    const std::vector<int> c0 = plain_rows_of_value(s_, extended_[0], 1);
    if (m_ == 1) {
      conditional_terms(extended_[1], other_[0], c0);
      if (k_ >= 1) walk_other_side(c0, 0);
    } else {
      walk_extended_side(c0, 1);
    }
    return sum_;
  }

 private:
  void walk_extended_side(const std::vector<int>& c, int d) {
    for (int v = 0; v <= 1; ++v) {
      std::vector<int> part;
      mining::intersect_rows(c, plain_rows_of_value(s_, extended_[d], v), part);
      if (part.empty()) continue;
      if (d == m_ - 1) {
        conditional_terms(extended_[m_], other_[0], part);
        if (k_ >= 1) walk_other_side(part, 0);
      } else {
        walk_extended_side(part, d + 1);
      }
    }
  }

  void walk_other_side(const std::vector<int>& c, int d) {
    std::vector<int> part;
    mining::intersect_rows(c, plain_rows_of_value(s_, other_[d], 1), part);
    // Deeper conditions only narrow part, so no later attribute could add a term.
    if (part.empty()) return;
    conditional_terms(extended_[m_], other_[d + 1], part);
    if (d < k_ - 1) walk_other_side(part, d + 1);
  }

  // newest is the new attribute of the extended side, other one of the other side.
  void conditional_terms(int newest, int other, const std::vector<int>& c) {
    const int x = x_step_ ? newest : other;
    const int y = x_step_ ? other : newest;
    const std::vector<int> dx = plain_rows_of_value(s_, x, 1);
    const std::vector<int> dy = plain_rows_of_value(s_, y, 1);
    std::vector<int> d;
    mining::intersect_rows(c, dx, d);
    if (d.empty()) return;
    std::vector<int> e;
    mining::intersect_rows(c, dy, e);
    if (e.empty()) return;
    std::vector<int> g;
    // An empty g settles the term without the last intersection, as f is a subset of g.
    mining::intersect_rows(dx, dy, g);
    if (g.empty()) return;
    std::vector<int> f;
    mining::intersect_rows(g, c, f);
    if (f.empty()) return;
    sum_ += conditional_term(static_cast<int>(d.size()), static_cast<int>(e.size()),
                             static_cast<int>(f.size()), static_cast<int>(c.size()),
                             s_.table.row_count);
  }

  const SiftProblem& s_;
  const bool x_step_;
  const int* extended_;
  const int m_;
  const int* other_;
  const int k_;
  double sum_ = 0.0;
};

}  // namespace

double plain_set_increment(const SiftProblem& s, const SetPair& pair, int kind) {
  if (kind == kStartingPair) {
    const int x = pair.x_set[0];
    const int y = pair.y_set[0];
    // The matrix numbers its second index from the first attribute after the left ones, hence the
    // shift of y.
    return s.sift.pairwise_mi.value(x, y - s.attributes.left_count);
  }
  return PlainWalk(s, pair, kind == kXStep).run();
}

}  // namespace pairsift
