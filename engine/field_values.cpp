// Reading the value of one field.
#include "engine/field_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace mining {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

FieldKind read_field(std::string_view text, double& value) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (text.empty() || text == "NA") return FieldKind::missing;
  const char* first = text.data();
  const char* const last = first + text.size();
  // from_chars takes no plus sign; a sign after it would be a second one.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return FieldKind::text;
  }
  double v = 0.0;
  const auto [end, error] = std::from_chars(first, last, v, std::chars_format::general);
  if (end != last || error == std::errc::invalid_argument) return FieldKind::text;
  if (error == std::errc::result_out_of_range) {
    // Beyond the exponent range: too large is no finite value; too small reads as strtod
    // gives it.
    v = std::strtod(std::string(first, last).c_str(), nullptr);
  }
  if (std::isnan(v)) return FieldKind::missing;
  if (std::isinf(v)) return FieldKind::not_finite;
  value = v;
  return FieldKind::number;
}

}  // namespace mining
