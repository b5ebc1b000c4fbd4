#include "pairsift/repeated_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// The plain way: one addition after the other.
double add_one_by_one(double sum, double term, std::uint64_t times) {
  for (std::uint64_t k = 0; k < times; ++k) sum += term;
  return sum;
}

// The unit of the grid sum lies on.
double unit_of(double sum) { return std::nextafter(sum, HUGE_VAL) - sum; }

}  // namespace

// Bit for bit the loop's value, across binades, at their tops, on ties (terms of an odd
// number of half units, which round to even), for terms below half a unit (no change), for
// subnormal sums and terms, and for large terms against small sums.
TEST(RepeatedSum, MatchesAdditionOneByOne) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  const double tiny = std::numeric_limits<double>::denorm_min();
  for (int round = 0; round < 4000; ++round) {
    double sum = 0.0;
    double term = 0.0;
    switch (round % 6) {
      case 0:  // a term far below the sum, or near it
        sum = std::ldexp(fraction(rng) + 0.5, static_cast<int>(rng() % 80) - 40);
        term = sum * std::ldexp(fraction(rng), -static_cast<int>(rng() % 60));
        break;
      case 1:  // an exact tie: q + 1/2 units of the sum's binade
        sum = std::ldexp(1.0 + fraction(rng), static_cast<int>(rng() % 20));
        term = (static_cast<double>(rng() % 9) + 0.5) * unit_of(sum);
        break;
      case 2:  // just below a power of two, so that the first additions cross it
        sum = std::nextafter(std::ldexp(1.0, static_cast<int>(rng() % 10)), 0.0) -
              static_cast<double>(rng() % 50) * unit_of(1.0);
        term = static_cast<double>(1 + rng() % 7) * unit_of(sum) * (0.25 + fraction(rng));
        break;
      case 3:  // subnormal sums and terms
        sum = static_cast<double>(rng() % 1000) * tiny;
        term = static_cast<double>(1 + rng() % 100) * tiny * (rng() % 2 == 0 ? 1.0 : 0.5);
        break;
      case 4:  // a term below half a unit: the sum never moves
        sum = std::ldexp(1.0 + fraction(rng), 10);
        term = unit_of(sum) * 0.5 * fraction(rng);
        break;
      default:  // from zero, through many binades
        sum = 0.0;
        term = std::ldexp(fraction(rng) + 0.01, -static_cast<int>(rng() % 30));
        break;
    }
    const std::uint64_t times = rng() % 5 == 0 ? rng() % 4 : rng() % 200000;
    SCOPED_TRACE("round " + std::to_string(round));
    const double plain = add_one_by_one(sum, term, times);
    const double fast = pairsift::add_repeatedly(sum, term, times);
    ASSERT_EQ(fast, plain) << std::hexfloat << "sum " << sum << " term " << term << " times "
                           << times;
  }
}

TEST(RepeatedSum, NegativeOrNonFiniteInputsTakeTheLoop) {
  struct Case {
    double sum, term;
    std::uint64_t times;
  };
  const Case cases[] = {
      {1.0, -0.1, 1000},  {-5.0, 0.375, 99}, {0.0, std::numeric_limits<double>::infinity(), 7},
      {2.0, 0.0, 5},       {-0.0, 0.0, 3},     {0.5, 0.25, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pairsift::add_repeatedly(c.sum, c.term, c.times),
              add_one_by_one(c.sum, c.term, c.times));
  }
  EXPECT_FALSE(std::signbit(pairsift::add_repeatedly(-0.0, 0.0, 3)));
  EXPECT_TRUE(std::isnan(pairsift::add_repeatedly(1.0, std::nan(""), 1000000000000)));
}

// Counts no loop could take, checked against what the binades allow: adding 1 to 0 is
// exact up to 2^53 and then stops moving; adding 0.1 moves the sum by 0.125 in [2^49, 2^50)
// (0.8 units rounds to one) and not at all from 2^50 on (0.4 units rounds to none).
TEST(RepeatedSum, CountsFarBeyondALoop) {
  EXPECT_EQ(pairsift::add_repeatedly(0.0, 1.0, std::uint64_t{1} << 40), std::ldexp(1.0, 40));
  EXPECT_EQ(pairsift::add_repeatedly(0.0, 1.0, std::uint64_t{1} << 62), std::ldexp(1.0, 53));
  EXPECT_EQ(pairsift::add_repeatedly(0.0, 0.1, std::uint64_t{1} << 60), std::ldexp(1.0, 50));
  EXPECT_EQ(pairsift::add_repeatedly(std::ldexp(1.0, 49), 0.1, 1000),
            std::ldexp(1.0, 49) + 1000 * 0.125);
}
