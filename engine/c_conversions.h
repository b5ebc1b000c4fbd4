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

// Whether atoi reads text wholly: optional leading white space, an optional sign, at least one
// digit and nothing after.
bool is_whole_integer(std::string_view text);

// Whether strtod reads text wholly (and reads something).
bool is_whole_double(std::string_view text);

// The warning line of a numeric command-line argument that is not wholly a number, as
// argument position (label): "text" is not a number; read as read_as.
std::string not_a_number_warning(int position, std::string_view label, std::string_view text,
                                 std::string_view read_as);

// A double as a default-formatted output stream writes it (six significant digits, %g style).
std::string format_double(double value);

}  // namespace mining
