// Lenient number conversions with the C library's semantics.
#include "engine/c_conversions.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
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

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether text starts as a plain decimal number: a digit, or a minus sign or point followed
// by a digit, or a minus sign and a point followed by one. Such a text reads the same with
// from_chars and with strtod for as far as from_chars reads it; strtod reads further only
// into what from_chars refuses (a hexadecimal "0x"), so a text read to its end by
// from_chars gives strtod's value.
bool starts_plain(std::string_view text) {
  std::size_t p = 0;
  if (p < text.size() && text[p] == '-') ++p;
  if (p < text.size() && text[p] == '.') ++p;
  return p < text.size() && is_digit(text[p]);
}

// Digits, with at most one point among them, and nothing else: the value when there are at
// most 15 of them. Their number m is then below 2^53, and so is every power of ten up to
// 10^15, both exact doubles; one correctly rounded division gives the double nearest
// m / 10^k, which is what strtod returns.
std::optional<double> short_decimal(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t p = 0;
  const bool negative = text[0] == '-';
  if (negative) p = 1;
  std::uint64_t m = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point; -1 while no point was seen
  for (; p < text.size(); ++p) {
    const char c = text[p];
    if (is_digit(c)) {
      if (++digits > 15) return std::nullopt;
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = static_cast<double>(m);
  if (fraction > 0) value /= kPowersOfTen[fraction];
  return negative ? -value : value;  // "-0" is -0.0, as strtod reads it
}

}  // namespace

double c_atof(std::string_view text) {
  // Both roads convert with correct rounding to nearest, so a plain decimal token (what
  // tables hold) gets strtod's double without a copy and at a fraction of its cost.
  if (starts_plain(text)) {
    if (const std::optional<double> value = short_decimal(text)) return *value;
    double value = 0.0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value,
                                              std::chars_format::general);
    if (end == last && error == std::errc{}) return value;
  }
  const std::string buffer(text);
  return std::strtod(buffer.c_str(), nullptr);
}

std::optional<long long> scan_leading_integer(std::string_view line) {
  // Nothing but up to 18 digits (a weight, a count): the value, as strtoll reads it.
  if (!line.empty() && line.size() <= 18) {
    long long value = 0;
    std::size_t p = 0;
    while (p < line.size() && is_digit(line[p])) value = value * 10 + (line[p++] - '0');
    if (p == line.size()) return value;
  }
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
