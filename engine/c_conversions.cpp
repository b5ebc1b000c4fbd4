// Lenient number conversions with the C library's semantics.
#include "engine/c_conversions.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

namespace mining {

int c_atoi(std::string_view text) {
  const std::string buffer(text);
  // The C library computes atoi as (int) strtol; keep that, including its wrap-around.
  return static_cast<int>(std::strtol(buffer.c_str(), nullptr, 10));
}

double c_atof(std::string_view text) {
  const std::string buffer(text);
  return std::strtod(buffer.c_str(), nullptr);
}

std::optional<long long> scan_leading_integer(std::string_view line) {
  const std::string buffer(line);
  const char* begin = buffer.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin) return std::nullopt;
  return value;
}

std::string format_double(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace mining
