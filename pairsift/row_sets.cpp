// Membership tests and restrictions of row lists by transaction attributes.
#include "pairsift/row_sets.h"

namespace pairsift {

namespace {

// A bitset is worth keeping when it is no larger than the row list: N / 8 bytes against
// four bytes per present row.
constexpr long long kBitsetDensityDivisor = 32;

}  // namespace

void build_row_bitsets(SiftContext& s) {
  const int rows = s.table.row_count;
  const int attributes = s.table.attribute_count;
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
  PresenceTest present(s, a);
  for (int r : rows) {
    if (present(r)) out.push_back(r);
  }
}

void intersect_present(const SiftProblem& s, int a, int b, std::vector<int>& out) {
  if (present_count(s, a) <= present_count(s, b)) {
    keep_present(s, present_rows(s, a), b, out);
  } else {
    keep_present(s, present_rows(s, b), a, out);
  }
}

}  // namespace pairsift
