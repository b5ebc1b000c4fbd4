// Spans of time given on the command line: a whole number and a unit (90s, 45m, 8h, 2d), or
// several such groups from the largest unit down (1h30m, 2d12h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mining {

// The longest span accepted: 10,000 days, far beyond any run, and small enough that the
// seconds stay exact in a double and a clock deadline cannot overflow.
inline constexpr double kMaxDurationSeconds = 10000.0 * 86400.0;

// The seconds text stands for: one or more groups of decimal digits followed by a unit,
// d (days), h (hours), m (minutes) or s (seconds), each unit at most once and in that order
// ("90s", "45m", "8h", "1h30m", "2d"). Nothing for anything else: no unit, a blank, a sign,
// a fraction, a unit twice or out of order, a span of zero or one above kMaxDurationSeconds.
std::optional<double> parse_duration(std::string_view text);

// The value of the duration option name (without "--"): its seconds, or nothing with error
// set to one line naming the option and the forms it takes.
std::optional<double> duration_option(const std::string& name, std::string_view text,
                                      std::string& error);

}  // namespace mining
