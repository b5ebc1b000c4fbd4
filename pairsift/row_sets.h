// Row sets of transaction attributes: the present rows of an attribute, membership tests and
// the restriction of an ascending row list to the rows where an attribute is present.
// Frequent attributes answer from a bitset, the others from their row list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/row_lists.h"

#include "pairsift/sift_context.h"

namespace pairsift {

// The ascending row list of the present value (1.0) of attribute a.
inline const std::vector<int>& present_rows(const SiftProblem& s, int a) {
  return s.domains.value_groups[a][1].rows;
}

// Number of rows in which attribute a is present.
inline int present_count(const SiftProblem& s, int a) {
  return s.domains.value_groups[a][1].row_count;
}

// Gives every attribute whose present rows fill at least one row in 32 a bitset of its
// present rows (a bitset of that attribute is no larger than its row list); the others keep
// an empty entry. Needs the transaction value domains.
void build_row_bitsets(SiftContext& s);

// Answers whether attribute a is present in a row, for rows asked in ascending order (call
// restart() before asking again from a lower row). A bitset answers at once; a row list is
// searched forward from the last answer by galloping, so a short ascending query list
// against a long row list costs about (queries) * log(list length / queries).
class PresenceTest {
 public:
  PresenceTest(const SiftProblem& s, int a)
      : bits_(s.sift.present_bits[a].empty() ? nullptr : s.sift.present_bits[a].data()),
        list_(present_rows(s, a)) {}

  void restart() { pos_ = 0; }

  bool operator()(int row) {
    if (bits_ != nullptr) return (bits_[static_cast<std::size_t>(row) >> 6] >> (row & 63)) & 1U;
    return in_list(row);
  }

 private:
  bool in_list(int q) {
    const std::size_t n = list_.size();
    if (pos_ >= n) return false;
    if (list_[pos_] >= q) return list_[pos_] == q;
    // list_[pos_] < q: widen the step until it reaches q or the end, then search inside.
    std::size_t step = 1;
    std::size_t low = pos_;
    std::size_t high = pos_ + step;
    while (high < n && list_[high] < q) {
      low = high;
      step *= 2;
      high = low + step;
    }
    if (high > n) high = n;
    pos_ = static_cast<std::size_t>(
        std::lower_bound(list_.begin() + static_cast<std::ptrdiff_t>(low + 1),
                         list_.begin() + static_cast<std::ptrdiff_t>(high), q) -
        list_.begin());
    return pos_ < n && list_[pos_] == q;
  }

  const std::uint64_t* bits_;
  const std::vector<int>& list_;
  std::size_t pos_ = 0;
};

// out = the rows of the ascending list rows in which attribute a is present, ascending.
void keep_present(const SiftProblem& s, std::span<const int> rows, int a,
                  std::vector<int>& out);

// An ascending row list as a bitset over the words it spans: word i holds the rows
// 64 * (low + i) .. 64 * (low + i) + 63.
struct RowBits {
  const std::uint64_t* words = nullptr;
  std::size_t low = 0;
  std::size_t count = 0;
};

// The bitset of the ascending rows, kept in buffer.
RowBits row_bits(std::span<const int> rows, std::vector<std::uint64_t>& buffer);

// out = the rows of rows in which attribute a, which has a bitset, is present, ascending:
// one AND per word.
void keep_present_bits(const SiftProblem& s, const RowBits& rows, int a, std::vector<int>& out);

// out = the rows in which both attributes a and b are present, ascending. Two bitsets are
// ANDed word by word over the words both row lists span.
void intersect_present(const SiftProblem& s, int a, int b, std::vector<int>& out);

}  // namespace pairsift
