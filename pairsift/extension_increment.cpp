// The increment of one extension step, counted by restricting row lists.
#include "pairsift/extension_increment.h"

#include <cmath>

#include "engine/mi_search.h"
#include "pairsift/row_sets.h"

namespace pairsift {

double conditional_term(int x_rows, int y_rows, int both_rows, int condition_rows, int n) {
  const double f = static_cast<double>(both_rows);
  const double c = static_cast<double>(condition_rows);
  const double a = static_cast<double>(x_rows);
  const double b = static_cast<double>(y_rows);
  return (f / static_cast<double>(n)) * (std::log((f * c) / (a * b)) / std::log(2.0));
}

namespace {

// One increment: the extended side E (E_0 .. E_m, m >= 1) and the other side O (O_0 .. O_k).
class IncrementWalk {
 public:
  IncrementWalk(mining::MiSearch& s, bool x_step, IncrementScratch& scratch)
      : s_(s),
        scratch_(scratch),
        x_step_(x_step),
        extended_(x_step ? s.pair.x_set.data() : s.pair.y_set.data()),
        m_((x_step ? s.pair.x_size : s.pair.y_size) - 1),
        other_(x_step ? s.pair.y_set.data() : s.pair.x_set.data()),
        k_((x_step ? s.pair.y_size : s.pair.x_size) - 1),
        newest_(extended_[m_]) {
    if (static_cast<int>(scratch_.absent.size()) < m_) {
      scratch_.absent.resize(m_);
      scratch_.present.resize(m_);
    }
    if (static_cast<int>(scratch_.chain.size()) < k_ + 1) scratch_.chain.resize(k_ + 1);
  }

  void run() {
    const std::vector<int>& first = present_rows(s_, extended_[0]);
    if (first.empty()) return;
    if (m_ == 1) {
      terms_within(first);
    } else {
      split(first, 1);
    }
  }

 private:
  // Splits the condition by E_d, absent rows first, and goes on with each non-empty part.
  void split(const std::vector<int>& condition, int d) {
    std::vector<int>& absent = scratch_.absent[d];
    std::vector<int>& present = scratch_.present[d];
    split_by_presence(s_, condition, extended_[d], absent, present);
    for (const std::vector<int>* part : {&absent, &present}) {
      if (part->empty()) continue;
      if (d == m_ - 1) {
        terms_within(*part);
      } else {
        split(*part, d + 1);
      }
    }
  }

  // The terms of E_m with O_0, O_1, ..., each within the condition narrowed by the other
  // side's earlier attributes; stops when the narrowed condition is empty.
  void terms_within(const std::vector<int>& condition) {
    const std::vector<int>* current = &condition;
    int with_newest = count_present(s_, *current, newest_);
    for (int j = 0; j <= k_; ++j) {
      std::vector<int>& narrowed = scratch_.chain[j];
      keep_present(s_, *current, other_[j], narrowed);
      const int both = narrowed.empty() ? 0 : count_present(s_, narrowed, newest_);
      if (both > 0) {
        const int with_other = static_cast<int>(narrowed.size());
        const int size = static_cast<int>(current->size());
        s_.measures.current_mi +=
            x_step_ ? conditional_term(with_newest, with_other, both, size, s_.table.row_count)
                    : conditional_term(with_other, with_newest, both, size, s_.table.row_count);
      }
      if (narrowed.empty()) return;
      current = &narrowed;
      with_newest = both;
    }
  }

  mining::MiSearch& s_;
  IncrementScratch& scratch_;
  const bool x_step_;
  const int* extended_;
  const int m_;
  const int* other_;
  const int k_;
  const int newest_;
};

}  // namespace

void set_increment(mining::MiSearch& s, int kind, IncrementScratch& scratch) {
  if (kind == kStartingPair) {
    const int x = s.pair.x_set[0];
    const int y = s.pair.y_set[0];
    s.measures.current_mi = s.sift.pairwise_mi[x][y - s.attributes.left_count];
    return;
  }
  IncrementWalk(s, kind == kXStep, scratch).run();
}

}  // namespace pairsift
