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
