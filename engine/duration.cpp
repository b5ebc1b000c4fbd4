// Spans of time given on the command line.
#include "engine/duration.h"

#include "engine/input_error.h"

namespace mining {

// Reads number and unit pairs from left to right and adds them up. For "1h30m", 1 with "h" gives
// 3600, then 30 with "m" adds 1800, 5400 seconds in all.
std::optional<double> parse_duration(std::string_view text) {
  constexpr std::string_view kUnits = "dhms";
  constexpr double kUnitSeconds[] = {86400.0, 3600.0, 60.0, 1.0};
  if (text.empty()) return std::nullopt;
  double seconds = 0.0;
  std::size_t next_unit = 0;  // units before this one are used up
  std::size_t i = 0;
  while (i < text.size()) {
    double number = 0.0;
    const std::size_t digits_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number = number * 10.0 + (text[i] - '0');
      // Beyond the largest span already: no need to read more digits exactly.
      if (number > kMaxDurationSeconds) return std::nullopt;
      ++i;
    }
    // Refuses a unit without a number, as in "h", and a number without a unit, as in "90".
    if (i == digits_start || i == text.size()) return std::nullopt;
    // Searching from next_unit on makes units run from large to small without repeats: in "30m1h"
    // the "m" moves next_unit to 3, and "h" at 1 is no longer found.
    const std::size_t unit = kUnits.find(text[i], next_unit);
    if (unit == std::string_view::npos) return std::nullopt;
    seconds += number * kUnitSeconds[unit];
    next_unit = unit + 1;
    ++i;
  }
  // Refuses "0s", and sums that pass the limit only after multiplying or adding.
  if (!(seconds > 0.0) || seconds > kMaxDurationSeconds) return std::nullopt;
  return seconds;
}

std::optional<double> duration_option(const std::string& name, std::string_view text,
                                      std::string& error) {
  const std::optional<double> seconds = parse_duration(text);
  if (!seconds) {
    error = "option --" + name +
            ": expected a duration such as 90s, 45m, 8h or 1h30m (whole numbers with d, h, m "
            "or s, more than zero, at most 10000d), got \"" +
            printable_excerpt(text) + "\"";
  }
  return seconds;
}

}  // namespace mining
