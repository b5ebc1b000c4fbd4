// The parts of pairsift's search: the problem (read-only once set up), the state one worker
// grows set pairs with, and the best accumulated value per set size that technique 4 keeps.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "engine/mi_search.h"
#include "pairsift/extension_increment.h"

namespace pairsift {

// What every step of the search reads and none writes: the transactions, the attribute
// partition, the present rows of every attribute, the pairwise information, the bitsets of
// frequent attributes and the pruning settings. Shared by every worker.
struct SiftProblem {
  const mining::Table& table;
  const mining::AttributePartition& attributes;
  const mining::ValueDomains& domains;
  const mining::SiftState& sift;
};

// The problem of a set-up context.
inline SiftProblem problem_of(const mining::MiSearch& s) {
  return SiftProblem{s.table, s.attributes, s.domains, s.sift};
}

// The set pair being grown: X and Y attributes in the order added.
struct SetPair {
  std::vector<int> x_set;
  std::vector<int> y_set;
  int x_size = 0;
  int y_size = 0;

  // Empty sets with room for every left and right attribute.
  void allocate(int left_count, int right_count) {
    x_set.assign(left_count, 0);
    y_set.assign(right_count, 0);
    x_size = 0;
    y_size = 0;
  }
};

// Row lists of one level of the depth-first recursion.
struct SearchLevel {
  std::vector<int> candidates;
  std::vector<int> joint;
};

// Everything one worker writes while it grows set pairs: the pair, the increment scratch and
// the row lists per recursion depth. One per worker; nothing in it is shared.
struct SiftWorker {
  SetPair pair;
  IncrementScratch scratch;
  // One entry per depth of the recursion; a deque keeps the entries in place as it grows.
  std::deque<SearchLevel> levels;

  // The row lists of the given depth, created on first use.
  SearchLevel& level(int depth) {
    if (static_cast<int>(levels.size()) <= depth) levels.resize(depth + 1);
    return levels[depth];
  }
};

// The best accumulated value accepted so far per X size and Y size (technique 4), held only
// for the sizes reached: a size never written reads 0.0.
class BestBySize {
 public:
  BestBySize() = default;
  // Values where every size not yet stored reads `unset` (tests start workers from values
  // no pair beats).
  explicit BestBySize(double unset) : unset_(unset) {}

  // The value of sizes (x, y), 0.0 (or the unset value) when none was stored.
  double get(int x, int y) const {
    if (x >= static_cast<int>(rows_.size())) return unset_;
    const std::vector<double>& row = rows_[x];
    return y < static_cast<int>(row.size()) ? row[y] : unset_;
  }

  // Stores v as the value of sizes (x, y).
  void set(int x, int y, double v) {
    if (x >= static_cast<int>(rows_.size())) rows_.resize(x + 1);
    std::vector<double>& row = rows_[x];
    if (y >= static_cast<int>(row.size())) row.resize(y + 1, unset_);
    row[y] = v;
  }

  // Equal when every size reads the same value.
  bool operator==(const BestBySize& other) const {
    const std::size_t xs = std::max(rows_.size(), other.rows_.size());
    for (std::size_t x = 0; x < xs; ++x) {
      const std::size_t a = x < rows_.size() ? rows_[x].size() : 0;
      const std::size_t b = x < other.rows_.size() ? other.rows_[x].size() : 0;
      for (std::size_t y = 0; y < std::max(a, b); ++y) {
        if (get(static_cast<int>(x), static_cast<int>(y)) !=
            other.get(static_cast<int>(x), static_cast<int>(y))) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  std::vector<std::vector<double>> rows_;
  double unset_ = 0.0;
};

}  // namespace pairsift
