// Membership tests and restrictions of row lists by transaction attributes.
#include "pairsift/row_sets.h"

#include <algorithm>
#include <bit>

namespace pairsift {

namespace {

// A bitset is worth keeping when it is no larger than the row list: N / 8 bytes against
// four bytes per present row.
constexpr long long kBitsetDensityDivisor = 32;

// A row list this many times shorter than the rows it restricts is walked instead of them.
constexpr std::size_t kShortListFactor = 16;

// The first index from `from` on whose row is at least row (rows.size() when none is):
// steps that double until they pass it, then a binary search inside the last step.
std::size_t gallop_to(std::span<const int> rows, std::size_t from, int row) {
  const std::size_t n = rows.size();
  if (from >= n || rows[from] >= row) return from;
  std::size_t low = from;
  std::size_t step = 1;
  std::size_t high = from + step;
  while (high < n && rows[high] < row) {
    low = high;
    step *= 2;
    high = low + step;
  }
  if (high > n) high = n;
  return static_cast<std::size_t>(
      std::lower_bound(rows.begin() + static_cast<std::ptrdiff_t>(low + 1),
                       rows.begin() + static_cast<std::ptrdiff_t>(high), row) -
      rows.begin());
}

}  // namespace

void build_row_bitsets(SiftContext& s) {
  const int rows = s.table.row_count;
  const int attributes = s.ids.id_count();
  const std::size_t words = (static_cast<std::size_t>(rows) + 63) / 64;
  auto& bits = s.sift.present_bits;
  bits.assign(attributes, {});
  const SiftProblem problem = problem_of(s);
  for (int a = 0; a < attributes; ++a) {
    const std::vector<int>& present = present_rows(problem, a);
    if (present.empty()) continue;
    if (static_cast<long long>(present.size()) * kBitsetDensityDivisor < rows) continue;
    std::vector<std::uint64_t>& b = bits[a];
    b.assign(words, 0);
    for (int r : present) b[static_cast<std::size_t>(r) >> 6] |= std::uint64_t{1} << (r & 63);
  }
}

void keep_present(const SiftProblem& s, std::span<const int> rows, int a,
                  std::vector<int>& out) {
  const std::vector<std::uint64_t>& bits = s.sift.present_bits[a];
  if (!bits.empty()) {
    // Every row is written and the end moves on only past the kept ones: no branch to miss.
    out.resize(rows.size());
    std::size_t kept = 0;
    for (int r : rows) {
      out[kept] = r;
      kept += (bits[static_cast<std::size_t>(r) >> 6] >> (r & 63)) & 1U;
    }
    out.resize(kept);
    return;
  }
  out.clear();
  const std::vector<int>& present = present_rows(s, a);
  if (present.size() * kShortListFactor < rows.size()) {
    // A short row list against many rows: each of its rows is looked for among the rows,
    // galloping forward from the last one found.
    std::size_t from = 0;
    for (int r : present) {
      from = gallop_to(rows, from, r);
      if (from == rows.size()) break;
      if (rows[from] == r) out.push_back(r);
    }
    return;
  }
  PresenceTest test(s, a);
  for (int r : rows) {
    if (test(r)) out.push_back(r);
  }
}

RowBits row_bits(std::span<const int> rows, std::vector<std::uint64_t>& buffer) {
  RowBits bits;
  if (rows.empty()) return bits;
  bits.low = static_cast<std::size_t>(rows.front()) >> 6;
  bits.count = (static_cast<std::size_t>(rows.back()) >> 6) - bits.low + 1;
  buffer.assign(bits.count, 0);
  for (int r : rows) {
    buffer[(static_cast<std::size_t>(r) >> 6) - bits.low] |= std::uint64_t{1} << (r & 63);
  }
  bits.words = buffer.data();
  return bits;
}

void keep_present_bits(const SiftProblem& s, const RowBits& rows, int a, std::vector<int>& out) {
  const std::uint64_t* present = s.sift.present_bits[a].data() + rows.low;
  out.clear();
  for (std::size_t i = 0; i < rows.count; ++i) {
    std::uint64_t both = rows.words[i] & present[i];
    const int base = static_cast<int>((rows.low + i) << 6);
    while (both != 0) {
      out.push_back(base + std::countr_zero(both));
      both &= both - 1;
    }
  }
}

void intersect_present(const SiftProblem& s, int a, int b, std::vector<int>& out) {
  const std::vector<std::uint64_t>& bits_a = s.sift.present_bits[a];
  const std::vector<std::uint64_t>& bits_b = s.sift.present_bits[b];
  const std::vector<int>& rows_a = present_rows(s, a);
  const std::vector<int>& rows_b = present_rows(s, b);
  if (!bits_a.empty() && !bits_b.empty() && !rows_a.empty() && !rows_b.empty()) {
    // Two bitsets spanning fewer words than the shorter list holds rows: one AND per word
    // both lists span, then a walk of the bits set.
    const std::size_t low = static_cast<std::size_t>(std::max(rows_a.front(), rows_b.front())) >> 6;
    const std::size_t high = static_cast<std::size_t>(std::min(rows_a.back(), rows_b.back())) >> 6;
    out.clear();
    if (low > high) return;
    if (high - low < std::min(rows_a.size(), rows_b.size())) {
      out.reserve(std::min(rows_a.size(), rows_b.size()));
      for (std::size_t w = low; w <= high; ++w) {
        std::uint64_t both = bits_a[w] & bits_b[w];
        const int base = static_cast<int>(w << 6);
        while (both != 0) {
          out.push_back(base + std::countr_zero(both));
          both &= both - 1;
        }
      }
      return;
    }
  }
  if (present_count(s, a) <= present_count(s, b)) {
    keep_present(s, present_rows(s, a), b, out);
  } else {
    keep_present(s, present_rows(s, b), a, out);
  }
}

}  // namespace pairsift
