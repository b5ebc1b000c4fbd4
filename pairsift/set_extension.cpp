// Depth-first set extension with pruning.
#include "pairsift/set_extension.h"

#include <algorithm>
#include <deque>
#include <ostream>
#include <vector>

#include "engine/mi_search.h"
#include "engine/progress_meter.h"
#include "pairsift/extension_increment.h"
#include "pairsift/plain_strategy.h"
#include "pairsift/row_sets.h"
#include "pairsift/sift_result.h"

namespace pairsift {

bool accept_extension(mining::MiSearch& s, double a, double b) {
  const mining::PairState& pair = s.pair;
  mining::SiftState& sift = s.sift;
  if (pair.x_size == 1 && pair.y_size == 1) return true;
  const int left = s.attributes.left_count;
  double pairwise_sum = 0.0;
  for (int i = 0; i < pair.x_size; ++i) {
    const std::vector<double>& values = sift.pairwise_mi[pair.x_set[i]];
    for (int j = 0; j < pair.y_size; ++j) {
      const double d = values[pair.y_set[j] - left];
      pairwise_sum += d;
      if (sift.pruning_3 && a < d) return false;
    }
  }
  const double total = a + b;
  if (sift.pruning_2 && total <= pairwise_sum) return false;
  if (sift.pruning_4 && pair.x_size >= sift.l && pair.y_size >= sift.r) {
    double& best = sift.best_by_size[pair.x_size][pair.y_size];
    if (total <= best) return false;
    best = total;
  }
  return true;
}

namespace {

// The rows of one set pair: the rows where every attribute of both sides is present, and
// the numbers of rows where every attribute of the X side (Y side) is present. A step passes
// 0 for the side it extends; the increment of the step supplies that count.
struct PairRows {
  const std::vector<int>* joint;
  int x_side;
  int y_side;
};

class Extension {
 public:
  explicit Extension(mining::MiSearch& s) : s_(s), plain_(s.sift.plain_counts) {
    long long listed = 0;
    for (const std::vector<double>& row : s.table.rows) listed += static_cast<long long>(row[0]);
    average_row_length_ = 1 + listed / std::max(1, s.table.row_count);
  }

  void seed() {
    mining::PairState& pair = s_.pair;
    const mining::AttributePartition& p = s_.attributes;
    std::ostream& console = *s_.console;
    pair.x_size = 0;
    pair.y_size = 0;
    std::vector<int> rows;
    if (s_.meter != nullptr) s_.meter->set_total(p.left_count);
    for (int i = 0; i < p.left_count; ++i) {
      count_progress(i > 0 ? 1 : 0);
      console << "a:" << i << "\t";
      const int x = p.left_attributes[i];
      if (present_count(s_, x) == 0) continue;
      pair.x_set[pair.x_size++] = x;
      const std::vector<double>& values = s_.sift.pairwise_mi[x];
      for (int j = 0; j < p.right_count; ++j) {
        const int y = p.right_attributes[j];
        if (!(values[j] > 0)) continue;
        if (present_count(s_, y) == 0) continue;
        if (plain_) {
          mining::intersect_rows(present_rows(s_, x), present_rows(s_, y), rows);
        } else {
          intersect_present(s_, x, y, rows);
        }
        if (rows.empty()) continue;
        pair.y_set[pair.y_size++] = y;
        extend(i, j, kStartingPair, PairRows{&rows, present_count(s_, x), present_count(s_, y)},
               0.0, 0);
        --pair.y_size;
      }
      --pair.x_size;
    }
    count_progress(p.left_count > 0 ? 1 : 0);
  }

 private:
  // Set pairs valued between two hand-overs of the count to the progress meter.
  static constexpr long long kProgressBatch = 4096;

  // Hands the starting attributes done and the set pairs valued since the last call to the
  // progress meter, when there is one.
  void count_progress(int attributes_done) {
    if (s_.meter == nullptr) return;
    s_.meter->add(attributes_done);
    s_.meter->add_extra(unreported_sets_);
    unreported_sets_ = 0;
  }

  // Row lists of one level of the recursion.
  struct Level {
    std::vector<int> candidates;
    std::vector<int> joint;
  };

  Level& level(int depth) {
    if (static_cast<int>(levels_.size()) <= depth) levels_.resize(depth + 1);
    return levels_[depth];
  }

  void extend(int xi, int yj, int kind, PairRows rows, double acc, int depth) {
    mining::PairState& pair = s_.pair;
    mining::Measures& m = s_.measures;
    m.current_mi = 0.0;
    if (plain_) {
      m.current_mi = plain_set_increment(s_, kind);
      if (kind == kXStep) rows.x_side = plain_side_rows(pair.x_set.data(), pair.x_size);
      if (kind == kYStep) rows.y_side = plain_side_rows(pair.y_set.data(), pair.y_size);
    } else {
      set_increment(s_, kind, scratch_);
      if (kind == kXStep) rows.x_side = scratch_.extended_rows;
      if (kind == kYStep) rows.y_side = scratch_.extended_rows;
    }
    if (++unreported_sets_ == kProgressBatch) count_progress(0);
    if (s_.sift.evaluation_log != nullptr) {
      s_.sift.evaluation_log->emplace_back(
          std::vector<int>(pair.x_set.begin(), pair.x_set.begin() + pair.x_size),
          std::vector<int>(pair.y_set.begin(), pair.y_set.begin() + pair.y_size));
    }
    if (!accept_extension(s_, m.current_mi, acc)) return;
    const double grown_acc = acc + m.current_mi;
    s_.save_pair();
    set_pair_measures(m, static_cast<int>(rows.joint->size()), rows.x_side, rows.y_side,
                      s_.table.row_count);
    offer_result(s_);
    const double increment = m.current_mi;
    if (!(increment > 0)) return;
    if (pair.x_size == 1 && pair.y_size == 1 && s_.sift.best_by_size[1][1] > increment) return;

    const mining::AttributePartition& p = s_.attributes;
    Level& next = level(depth);
    grow_candidates(*rows.joint, p.right_attributes, yj + 1, next.candidates);
    for (int j : next.candidates) {
      const int y = p.right_attributes[j];
      restrict_rows(*rows.joint, y, next.joint);
      if (next.joint.empty()) continue;
      pair.y_set[pair.y_size++] = y;
      extend(xi, j, kYStep, PairRows{&next.joint, rows.x_side, 0}, grown_acc,
             depth + 1);
      --pair.y_size;
    }
    if (pair.y_size != 1) return;
    grow_candidates(*rows.joint, p.left_attributes, xi + 1, next.candidates);
    for (int i : next.candidates) {
      const int x = p.left_attributes[i];
      restrict_rows(*rows.joint, x, next.joint);
      if (next.joint.empty()) continue;
      pair.x_set[pair.x_size++] = x;
      extend(i, yj, kXStep, PairRows{&next.joint, 0, rows.y_side}, grown_acc,
             depth + 1);
      --pair.x_size;
    }
  }

  // The positions, from first on and ascending, of the attributes of side (an ascending run
  // of consecutive attribute numbers) that may share a row with rows: every such position
  // when scanning the rows would cost more than trying each, otherwise only the attributes
  // the rows list. Either way every attribute present in one of the rows is among them.
  void grow_candidates(const std::vector<int>& rows, const std::vector<int>& side, int first,
                       std::vector<int>& positions) const {
    positions.clear();
    const int count = static_cast<int>(side.size());
    if (first >= count) return;
    const long long remaining = count - first;
    if (plain_ || static_cast<long long>(rows.size()) * average_row_length_ > remaining) {
      for (int i = first; i < count; ++i) {
        if (present_count(s_, side[i]) > 0) positions.push_back(i);
      }
      return;
    }
    const double low = side[first];
    const double high = side[count - 1];
    for (int r : rows) {
      const std::vector<double>& row = s_.table.rows[r];
      for (auto it = std::lower_bound(row.begin() + 1, row.end(), low);
           it != row.end() && *it <= high; ++it) {
        positions.push_back(static_cast<int>(*it) - side[0]);
      }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  }

  // out = the rows of rows in which attribute a is present.
  void restrict_rows(const std::vector<int>& rows, int a, std::vector<int>& out) const {
    if (plain_) {
      mining::intersect_rows(rows, present_rows(s_, a), out);
    } else {
      keep_present(s_, rows, a, out);
    }
  }

  // The plain count of the rows holding every attribute of one side.
  int plain_side_rows(const int* side, int size) const {
    std::vector<int> rows = present_rows(s_, side[0]);
    std::vector<int> narrowed;
    for (int i = 1; i < size; ++i) {
      mining::intersect_rows(rows, present_rows(s_, side[i]), narrowed);
      rows.swap(narrowed);
    }
    return static_cast<int>(rows.size());
  }

  mining::MiSearch& s_;
  const bool plain_;
  long long average_row_length_ = 1;
  IncrementScratch scratch_;
  long long unreported_sets_ = 0;
  // One entry per depth of the recursion; a deque keeps the entries in place as it grows.
  std::deque<Level> levels_;
};

}  // namespace

void seed_pairs(mining::MiSearch& s) { Extension(s).seed(); }

}  // namespace pairsift
