// Finding columns by name or number.
#include "engine/column_lookup.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "engine/input_error.h"

namespace mining {

namespace {

// Only ASCII letters change; other bytes, such as those of accented letters in UTF-8, are compared
// as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Levenshtein distance, one row of the table at a time.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // row still holds the distances for the first i - 1 characters of a. diagonal keeps the old
    // entry to the left of above, which the inner loop has already overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Takes leading blanks, one sign and then digits to the end: " +7" gives 7, while "+", "7 " and
// "1.5" give nothing.
std::optional<long long> whole_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int digit = text[i] - '0';
    // Too large a number stays at LLONG_MAX instead of overflowing, and its negation still fits.
    // With a 64-bit long long, at 922337203685477580 a digit 7 gives LLONG_MAX exactly and a digit
    // 8 is capped.
    value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
  }
  return negative ? -value : value;
}

// Names go first, so a column named "3" is found before column number 3, and of equal names the
// first wins. Numbers count from 0. Case matters here, unlike in edit_distance.
std::optional<int> find_column(const std::vector<std::string>& names, std::string_view text) {
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (names[c] == text) return static_cast<int>(c);
  }
  const std::optional<long long> number = whole_number(text);
  if (number && *number >= 0 && *number < static_cast<long long>(names.size())) {
    return static_cast<int>(*number);
  }
  return std::nullopt;
}

std::vector<std::string> closest_names(const std::vector<std::string>& names,
                                       std::string_view text, std::size_t count) {
  // Pairs compare by distance, then column, so equally close names keep the table's order.
  std::vector<std::pair<std::size_t, std::size_t>> ranked;  // distance, column
  ranked.reserve(names.size());
  for (std::size_t c = 0; c < names.size(); ++c) {
    ranked.emplace_back(edit_distance(text, names[c]), c);
  }
  const std::size_t kept = std::min(count, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                    ranked.end());
  std::vector<std::string> closest;
  for (std::size_t k = 0; k < kept; ++k) closest.push_back(names[ranked[k].second]);
  return closest;
}

std::string closest_names_phrase(const std::vector<std::string>& names, std::string_view text) {
  const std::vector<std::string> closest = closest_names(names, text);
  if (closest.empty()) return "the table has no columns";
  std::string phrase =
      closest.size() == 1 ? "the closest column name is " : "the closest column names are ";
  for (std::size_t k = 0; k < closest.size(); ++k) {
    // Three names a, b, c read "a", "b" and "c".
    if (k > 0) phrase += k + 1 == closest.size() ? " and " : ", ";
    phrase += '"';
    phrase += printable_excerpt(closest[k]);
    phrase += '"';
  }
  return phrase;
}

}  // namespace mining
