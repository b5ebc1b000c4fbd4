// Lenient number conversions with the C library's semantics.
#include "engine/c_conversions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/input_error.h"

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

bool is_whole_integer(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  const std::size_t first_digit = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
  return p > first_digit && p == text.size();
}

bool is_whole_double(std::string_view text) {
  // A NUL inside the text ends what strtod sees, so the text is not wholly read.
  const std::string buffer(text);
  const char* begin = buffer.c_str();
  char* end = nullptr;
  std::strtod(begin, &end);
  return end != begin && end == begin + buffer.size();
}

std::string not_a_number_warning(int position, std::string_view label, std::string_view text,
                                 std::string_view read_as) {
  return "argument " + std::to_string(position) + " (" + std::string(label) + "): \"" +
         printable_excerpt(text) + "\" is not a number; read as " + std::string(read_as);
}

std::string format_double(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace mining
