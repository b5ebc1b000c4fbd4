#include "engine/c_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mining;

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
  EXPECT_TRUE(std::isnan(c_atof("nan")));
}

TEST(Conversions, LeadingIntegerOfALine) {
  EXPECT_EQ(scan_leading_integer(" 12 rows").value(), 12);
  EXPECT_EQ(scan_leading_integer("-3").value(), -3);
  EXPECT_FALSE(scan_leading_integer("rows 12").has_value());
  EXPECT_FALSE(scan_leading_integer("").has_value());
}

TEST(Conversions, DoublesPrintLikeTheDefaultStream) {
  EXPECT_EQ(format_double(3.0), "3");
  EXPECT_EQ(format_double(0.5), "0.5");
  EXPECT_EQ(format_double(1.0 / 6.0), "0.166667");
  EXPECT_EQ(format_double(1234567.0), "1.23457e+06");
  EXPECT_EQ(format_double(0.00001), "1e-05");
  EXPECT_EQ(format_double(2.35), "2.35");
  EXPECT_EQ(format_double(1234.5678), "1234.57");
}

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
  EXPECT_FALSE(is_whole_double(std::string_view("1\0", 2)));
  EXPECT_EQ(not_a_number_warning(3, "merging_threshold", "0,5", "0"),
            "argument 3 (merging_threshold): \"0,5\" is not a number; read as 0");
  EXPECT_EQ(not_a_number_warning(9, "l", "a\tb", "0"),
            "argument 9 (l): \"a\\tb\" is not a number; read as 0");
}
