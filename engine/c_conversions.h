// Lenient C-style number conversions of the command line and the input files, and the
// stream's default output of doubles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mining {

// atoi semantics: leading white space, optional sign, digits; anything after is ignored;
// 0 without digits. Out-of-range text wraps as the C library's long-to-int conversion does.
int c_atoi(std::string_view text);

// atof semantics: the longest numeric prefix after leading white space (decimal, exponent,
// hexadecimal, inf, nan), 0.0 without one.
double c_atof(std::string_view text);

// sscanf "%d" on one line: the integer, or nothing when the line does not start
// (after white space) with a number.
std::optional<long long> scan_leading_integer(std::string_view line);

// A double as a default-formatted output stream writes it (six significant digits, %g style).
std::string format_double(double value);

}  // namespace mining
