/*
 * Checks that append_stream_number adds to a string the same characters a default-formatted
 * std::ostringstream writes for the same double. Texts are compared, not numbers, so NaN can be
 * checked too, and a mismatch reports the value's bits because six digits don't identify a double.
 */
#include "engine/stream_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

namespace {

std::string streamed(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string appended(double v) {
  // The leading x shows that earlier text is kept: 0.5 gives "x0.5", but replacing the text would
  // leave ".5" after the cut.
  std::string text = "x";
  mining::append_stream_number(text, v);
  return text.substr(1);
}

}  // namespace

TEST(StreamNumber, SpecialAndBoundaryValuesAsTheStreamWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 999999.5 rounds up to 1e+06 at six digits, while 999999 stays in fixed notation.
  for (double v : {0.0, -0.0, 1.0, -1.0, 0.5, 1.0 / 3.0, 2.0 / 3.0, 999999.0, 999999.5, 1e6,
                   1e-4, 9.99999e-5, 0.0001, 123456.5, 1234567.0, 1e100, -1e-300, 5e-324,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                   999999999.0, 0.114084, 1.23852, inf, -inf, nan, -nan}) {
    EXPECT_EQ(appended(v), streamed(v)) << std::bit_cast<std::uint64_t>(v);
  }
}

TEST(StreamNumber, RandomBitPatternsAndMeasuresAsTheStreamWritesThem) {
  std::mt19937_64 rng(17);
  for (int i = 0; i < 200000; ++i) {
    const double bits = std::bit_cast<double>(rng());
    ASSERT_EQ(appended(bits), streamed(bits)) << std::bit_cast<std::uint64_t>(bits);
    // Values of the size the reports hold: quotients, logarithms, halves.
    const double q = static_cast<double>(rng() % 100000) / static_cast<double>(1 + rng() % 9999);
    ASSERT_EQ(appended(q), streamed(q)) << std::bit_cast<std::uint64_t>(q);
    // Halves from -1000000 to 1000000; from 100000.5 up, those ending in .5 are exact ties at six
    // digits.
    const double h = static_cast<double>(static_cast<std::int64_t>(rng() % 4000001) - 2000000) * 0.5;
    ASSERT_EQ(appended(h), streamed(h)) << std::bit_cast<std::uint64_t>(h);
  }
}
