// Membership tests and restrictions of row lists by transaction attributes.
#include "pairsift/row_sets.h"

#include <algorithm>
#include <cstddef>

namespace pairsift {

namespace {

// One bitset is worth keeping when it is no larger than the row list: N / 8 bytes against
// four bytes per present row.
constexpr long long kBitsetDensityDivisor = 32;

// Answers "is row q in the ascending list?" for ascending queries q, moving a cursor forward
// by galloping, so a short query list against a long row list costs about
// (queries) * log(list length / queries).
class AscendingProbe {
 public:
  explicit AscendingProbe(const std::vector<int>& list) : list_(list) {}

  bool contains(int q) {
    const std::size_t n = list_.size();
    if (pos_ >= n) return false;
    if (list_[pos_] >= q) return list_[pos_] == q;
    // list_[pos_] < q: widen a step until it reaches q or the end, then search inside.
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

 private:
  const std::vector<int>& list_;
  std::size_t pos_ = 0;
};

inline bool bit_set(const std::vector<std::uint64_t>& bits, int row) {
  return (bits[static_cast<std::size_t>(row) >> 6] >> (row & 63)) & 1U;
}

}  // namespace

void build_row_bitsets(mining::MiSearch& s) {
  const int rows = s.table.row_count;
  const int attributes = s.table.attribute_count;
  const std::size_t words = (static_cast<std::size_t>(rows) + 63) / 64;
  auto& bits = s.sift.present_bits;
  bits.assign(attributes, {});
  for (int a = 0; a < attributes; ++a) {
    const std::vector<int>& present = present_rows(s, a);
    if (present.empty()) continue;
    if (static_cast<long long>(present.size()) * kBitsetDensityDivisor < rows) continue;
    std::vector<std::uint64_t>& b = bits[a];
    b.assign(words, 0);
    for (int r : present) b[static_cast<std::size_t>(r) >> 6] |= std::uint64_t{1} << (r & 63);
  }
}

void keep_present(const mining::MiSearch& s, const std::vector<int>& rows, int a,
                  std::vector<int>& out) {
  out.clear();
  const std::vector<std::uint64_t>& bits = s.sift.present_bits[a];
  if (!bits.empty()) {
    for (int r : rows) {
      if (bit_set(bits, r)) out.push_back(r);
    }
    return;
  }
  AscendingProbe probe(present_rows(s, a));
  for (int r : rows) {
    if (probe.contains(r)) out.push_back(r);
  }
}

void intersect_present(const mining::MiSearch& s, int a, int b, std::vector<int>& out) {
  if (present_count(s, a) <= present_count(s, b)) {
    keep_present(s, present_rows(s, a), b, out);
  } else {
    keep_present(s, present_rows(s, b), a, out);
  }
}

void split_by_presence(const mining::MiSearch& s, const std::vector<int>& rows, int a,
                       std::vector<int>& absent, std::vector<int>& present) {
  absent.clear();
  present.clear();
  const std::vector<std::uint64_t>& bits = s.sift.present_bits[a];
  if (!bits.empty()) {
    for (int r : rows) (bit_set(bits, r) ? present : absent).push_back(r);
    return;
  }
  AscendingProbe probe(present_rows(s, a));
  for (int r : rows) (probe.contains(r) ? present : absent).push_back(r);
}

int count_present(const mining::MiSearch& s, const std::vector<int>& rows, int a) {
  int count = 0;
  const std::vector<std::uint64_t>& bits = s.sift.present_bits[a];
  if (!bits.empty()) {
    for (int r : rows) count += static_cast<int>(bit_set(bits, r));
    return count;
  }
  AscendingProbe probe(present_rows(s, a));
  for (int r : rows) count += static_cast<int>(probe.contains(r));
  return count;
}

void merge_intersection(const std::vector<int>& a, const std::vector<int>& b,
                        std::vector<int>& out) {
  out.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      out.push_back(a[i]);
      ++i;
      ++j;
    }
  }
}

void merge_difference(const std::vector<int>& a, const std::vector<int>& b,
                      std::vector<int>& out) {
  out.clear();
  std::size_t j = 0;
  for (int r : a) {
    while (j < b.size() && b[j] < r) ++j;
    if (j < b.size() && b[j] == r) continue;
    out.push_back(r);
  }
}

}  // namespace pairsift
