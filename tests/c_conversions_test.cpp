/*
 * Checks the number readers, the double formatter and the bad-argument warning of the conversions
 * module. The lenient readers take a number off the front of a text, while the strict checks want
 * the whole text to be one. Fixed examples pin the edge cases first. A long random run then
 * compares c_atof with the C library's strtod on the same token.
 */
#include "engine/c_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace mining;

// Leading blanks are skipped, reading stops at the first character that does not fit, and 0 comes
// back when nothing could be read.
TEST(Conversions, AtoiAndAtofAreLenient) {
  EXPECT_EQ(c_atoi("  42abc"), 42);
  EXPECT_EQ(c_atoi("-7"), -7);
  EXPECT_EQ(c_atoi("x12"), 0);
  EXPECT_EQ(c_atoi(""), 0);
  EXPECT_EQ(c_atoi("2.7"), 2);
  EXPECT_DOUBLE_EQ(c_atof("0.5x"), 0.5);
  EXPECT_DOUBLE_EQ(c_atof("1\t2"), 1.0);
  EXPECT_DOUBLE_EQ(c_atof("abc"), 0.0);
  EXPECT_DOUBLE_EQ(c_atof(" 1e2"), 100.0);
  // NaN compares unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(c_atof("nan")));
}

TEST(Conversions, LeadingIntegerOfALine) {
  EXPECT_EQ(scan_leading_integer(" 12 rows").value(), 12);
  EXPECT_EQ(scan_leading_integer("-3").value(), -3);
  // An empty optional keeps "no number at the start" apart from a line that really begins with 0.
  EXPECT_FALSE(scan_leading_integer("rows 12").has_value());
  EXPECT_FALSE(scan_leading_integer("").has_value());
  // Digits alone take a quicker road; both roads read as strtoll does, saturation included.
  for (const char* text : {"0", "000123", "999999999999999999", "9999999999999999999",
                           "123456789012345678901", "12x", "7 ", "+5"}) {
    // The nineteen nines and the 21-digit text exceed 9223372036854775807, where strtoll
    // saturates.
    EXPECT_EQ(scan_leading_integer(text).value(), std::strtoll(text, nullptr, 10)) << text;
  }
}

// Six significant digits without trailing zeros; the exponent form starts at 1e+06 upwards and
// below 0.0001.
TEST(Conversions, DoublesPrintLikeTheDefaultStream) {
  EXPECT_EQ(format_double(3.0), "3");
  EXPECT_EQ(format_double(0.5), "0.5");
  EXPECT_EQ(format_double(1.0 / 6.0), "0.166667");
  EXPECT_EQ(format_double(1234567.0), "1.23457e+06");
  EXPECT_EQ(format_double(0.00001), "1e-05");
  EXPECT_EQ(format_double(2.35), "2.35");
  EXPECT_EQ(format_double(1234.5678), "1234.57");
}

// Leading blanks pass but trailing ones do not. "0x1A" is a real because strtod reads hexadecimal,
// but not a base-ten integer.
TEST(Conversions, WholeNumbers) {
  struct Case {
    const char* text;
    bool integer;
    bool real;
  };
  const Case cases[] = {
      {"42", true, true},     {"  -7", true, true},  {"+0", true, true},   {"\t3", true, true},
      {"7 ", false, false},   {"", false, false},    {"-", false, false},  {"3x", false, false},
      {"2.5", false, true},   {"1e3", false, true},  {".5", false, true},  {"0x1A", false, true},
      {"nan", false, true},   {"0,5", false, false}, {"abc", false, false}, {" ", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_whole_integer(c.text), c.integer) << c.text;
    EXPECT_EQ(is_whole_double(c.text), c.real) << c.text;
  }
  // The view has length 2, so the zero byte counts as a trailing character; reading it as a C
  // string would stop after "1" and accept it.
  EXPECT_FALSE(is_whole_double(std::string_view("1\0", 2)));
  EXPECT_EQ(not_a_number_warning(3, "merging_threshold", "0,5", "0"),
            "argument 3 (merging_threshold): \"0,5\" is not a number; read as 0");
  EXPECT_EQ(not_a_number_warning(9, "l", "a\tb", "0"),
            "argument 9 (l): \"a\\tb\" is not a number; read as 0");
}

// c_atof takes a quicker road for plain decimal tokens; on every token it must give
// strtod's double bit for bit: random decimals of every length and exponent, the halfway
// cases of printed doubles, subnormals, overflow, and tokens with something behind them.
TEST(Conversions, AtofGivesStrtodsDoubleOnRandomTokens) {
  // A fixed seed makes a failing token come up again on the next run.
  std::mt19937_64 random(20261217);
  // A count of 0 gives an empty text, so tokens without digits before or after the point occur
  // too.
  const auto digits = [&](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text.push_back(static_cast<char>('0' + random() % 10));
    return text;
  };
  // An unfinished exponent such as "e+" must be left unread, and "0x1p3" behind an empty token is
  // a hexadecimal 8.
  const char* const tails[] = {"", "", "", "", "x", "e", "e+", ".", "-", "0x1p3", "\t7", " "};
  std::string token;
  char printed[64];
  for (int n = 0; n < 2000000; ++n) {
    token.clear();
    switch (random() % 4) {
      case 0: {  // the shortest and longer spellings of a random double, halfway cases near
        std::uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) value = 1.5;
        // Between 1 and 25 significant digits; sign, point and exponent still fit the 64 bytes.
        std::snprintf(printed, sizeof printed, "%.*g", static_cast<int>(random() % 25) + 1,
                      value);
        token = printed;
        break;
      }
      default: {
        if (random() % 3 == 0) token += '-';
        token += digits(static_cast<int>(random() % 22));
        if (random() % 2 == 0) token += '.' + digits(static_cast<int>(random() % 22));
        if (random() % 2 == 0) {
          token += (random() % 2 == 0) ? 'e' : 'E';
          if (random() % 2 == 0) token += (random() % 2 == 0) ? '-' : '+';
          // Exponents up to 419 pass both ends of the double range, giving infinity and zero.
          token += std::to_string(random() % 420);
        }
        break;
      }
    }
    token += tails[random() % (sizeof tails / sizeof tails[0])];
    const double fast = c_atof(token);
    const double plain = std::strtod(token.c_str(), nullptr);
    // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
    ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0)
        << "token \"" << token << "\": " << fast << " against strtod's " << plain;
  }
}
