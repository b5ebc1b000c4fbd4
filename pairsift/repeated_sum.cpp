// Repeated addition of one term, binade by binade.
#include "pairsift/repeated_sum.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

namespace pairsift {

namespace {

constexpr int kSignificandBits = std::numeric_limits<double>::digits;  // 53
// Every sum below 2^kLowestTop (the subnormals and the lowest normal binade) lies on the
// grid of the smallest subnormal, as a binade's sums lie on the grid of their unit.
constexpr int kLowestTop = std::numeric_limits<double>::min_exponent;  // -1021
// The sums of a binade, in units of its grid, lie below this.
constexpr std::uint64_t kBinadeUnits = std::uint64_t{1} << kSignificandBits;

constexpr int kExponentBias = 1023;
constexpr int kFractionBits = kSignificandBits - 1;  // 52

// e such that sum < 2^e and sum lies on the grid 2^(e - 53) with the binade's other sums,
// for a finite sum that is not negative: read off the exponent field (a subnormal or 0 has
// the field 0 and lies on the grid of the lowest binade).
int binade_top(double sum) {
  const int field = static_cast<int>(std::bit_cast<std::uint64_t>(sum) >> kFractionBits);
  return std::max(field - (kExponentBias - 1), kLowestTop);
}

// x * 2^k, rounded as std::ldexp rounds it: one multiplication by the power of two when
// that power is a normal double (a single correctly rounded product), std::ldexp otherwise.
double scale(double x, int k) {
  if (k < 1 - kExponentBias || k > kExponentBias) return std::ldexp(x, k);
  const auto field = static_cast<std::uint64_t>(k + kExponentBias);
  return x * std::bit_cast<double>(field << kFractionBits);
}

double add_by_loop(double sum, double term, std::uint64_t times) {
  for (; times > 0; --times) {
    const double next = sum + term;
    if (next == sum || std::isnan(next)) return next;  // no later addition changes it
    sum = next;
  }
  return sum;
}

}  // namespace

double add_repeatedly(double sum, double term, std::uint64_t times) {
  if (!(sum >= 0.0 && term >= 0.0 && std::isfinite(sum) && std::isfinite(term))) {
    return add_by_loop(sum, term, times);
  }
  while (times > 0) {
    const int top = binade_top(sum);
    const double next = sum + term;
    --times;
    if (next == sum) return next;  // the term no longer moves the sum (-0 + 0 is +0)
    // An addition that stays below the binade's top rounds on the binade's grid.
    const bool inside = next < scale(1.0, top);
    sum = next;
    if (!inside || times == 0) continue;
    // After such an addition, sum / unit is even when the term is an odd number of half
    // units (a tie rounds to even), and from there every addition inside the binade adds
    // the same number of units: the term rounded to whole units, a tie to the one that
    // keeps the sum even.
    const int unit = top - kSignificandBits;
    const double units = scale(term, -unit);  // exact: a power-of-two scale, below 2^53
    const double whole = std::floor(units);
    const double part = units - whole;
    const auto q = static_cast<std::uint64_t>(whole);
    const std::uint64_t step = part < 0.5 ? q : part > 0.5 ? q + 1 : q + (q & 1);
    if (step == 0) return sum;
    auto m = static_cast<std::uint64_t>(scale(sum, -unit));
    // From m, an addition stays inside while the exact m + units < 2^53, that is while
    // m + q <= 2^53 - 1.
    if (m + q > kBinadeUnits - 1) continue;
    const std::uint64_t inside_count =
        std::min<std::uint64_t>((kBinadeUnits - 1 - m - q) / step + 1, times);
    m += inside_count * step;
    times -= inside_count;
    sum = scale(static_cast<double>(m), unit);
  }
  return sum;
}

}  // namespace pairsift
