// Numbering named items.
#include "pairsift/item_numbering.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "engine/column_lookup.h"
#include "engine/input_error.h"
#include "engine/line_reading.h"
#include "engine/table.h"

namespace pairsift {

namespace {

using mining::InputError;
using mining::quoted_excerpt;

// Rows of up to this many items are sorted as they are made; longer ones afterwards.
constexpr std::size_t kShortRow = 16;

// "the closest item names are "a", "b" and "c"", pointing from text to the held names.
std::string closest_items_phrase(const std::vector<std::string>& held, std::string_view text,
                                 const std::string& input_file) {
  const std::vector<std::string> closest = mining::closest_names(held, text);
  if (closest.empty()) return input_file + " holds no items";
  std::string phrase =
      closest.size() == 1 ? "the closest item name is " : "the closest item names are ";
  for (std::size_t k = 0; k < closest.size(); ++k) {
    // The separator goes before a name, so the last of several gets " and " and two names get no
    // comma.
    if (k > 0) phrase += k + 1 == closest.size() ? " and " : ", ";
    phrase += quoted_excerpt(closest[k]);
  }
  return phrase;
}

}  // namespace

std::vector<LeftItem> read_left_items(const std::string& file) {
  std::error_code error;
  // With an error_code the test does not throw. For a missing file it is false, and the open below
  // reports it. A folder is caught here because some platforms open one as a stream without
  // complaint.
  if (std::filesystem::is_directory(file, error)) {
    throw InputError("option --left: " + file + " is a folder, not a file");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) throw InputError("option --left: cannot open " + file);
  mining::skip_byte_order_mark(in);
  std::vector<LeftItem> items;
  std::unordered_map<std::string, long long> line_of;
  std::string line;
  long long line_number = 0;
  while (mining::read_line(in, line)) {
    // Counted before blank lines are skipped, so that messages give the line as an editor shows
    // it.
    ++line_number;
    const std::string_view name = trim_blanks(line);
    if (name.empty()) continue;
    const std::string where = "option --left: " + file + " line " + std::to_string(line_number);
    const int control = mining::first_control_character(name);
    if (control >= 0) {
      throw InputError(where + ": a name must not hold the control character " +
                       mining::control_character_name(control));
    }
    const auto [seen, added] = line_of.emplace(std::string(name), line_number);
    if (!added) {
      throw InputError("option --left: " + file + " lines " + std::to_string(seen->second) +
                       " and " + std::to_string(line_number) + " both name " +
                       quoted_excerpt(name));
    }
    items.push_back({std::string(name), line_number});
  }
  // The loop ends alike at the end of the file and at a read error. Without this test a list cut
  // short would be returned as if it were whole.
  if (in.bad()) throw InputError("option --left: cannot read " + file);
  return items;
}

std::vector<int> number_items(const CodedNames& coded, const std::vector<LeftItem>& left,
                              const NumberingPlaces& places) {
  const int codes = static_cast<int>(coded.names.size());
  // -1 means no number yet. The second pass uses it to pass over the left items, and codes that no
  // row holds keep it to the end.
  std::vector<int> number_of_code(static_cast<std::size_t>(codes), -1);
  int next = 0;
  if (!left.empty()) {
    // The keys are views into coded.names, which therefore must not change while the map is in
    // use.
    std::unordered_map<std::string_view, int> code_of;
    code_of.reserve(static_cast<std::size_t>(codes));
    for (int c = 0; c < codes; ++c) code_of.emplace(coded.names[c], c);
    for (const LeftItem& item : left) {
      const auto found = code_of.find(item.name);
      if (found != code_of.end() && coded.held[found->second]) {
        // An item that is not found throws, so left item i gets the number i. This needs left to
        // be free of duplicates, as read_left_items ensures: a repeated name would overwrite its
        // first number and leave a gap.
        number_of_code[found->second] = next++;
        continue;
      }
      // Collected only once an item has failed, and from held names alone, so that no suggestion
      // is itself a name without a row.
      std::vector<std::string> held;
      for (int c = 0; c < codes; ++c) {
        if (coded.held[c]) held.push_back(coded.names[c]);
      }
      std::string line = "option --left: " + places.left_file + " line " +
                         std::to_string(item.line) + ": no row of " + places.input_file +
                         " holds the item " + quoted_excerpt(item.name);
      if (found != code_of.end() && places.codes_are_columns) {
        line += " (its column " + std::to_string(found->second + 1) + " holds no 1 or true)";
      } else {
        line += "; " + closest_items_phrase(held, item.name, places.input_file);
      }
      throw InputError(line);
    }
  }
  std::vector<int> others;
  for (int c = 0; c < codes; ++c) {
    if (coded.held[c] && number_of_code[c] < 0) others.push_back(c);
  }
  // std::string compares by char_traits<char>, which orders bytes as unsigned char.
  std::sort(others.begin(), others.end(),
            [&coded](int a, int b) { return coded.names[a] < coded.names[b]; });
  // Numbering goes on where the left items ended. For the names pear, fig, apple, kiwi with kiwi
  // not held and fig on the left, fig gets 0, apple 1 and pear 2, so the result is 2, 0, 1, -1.
  for (const int c : others) number_of_code[c] = next++;
  return number_of_code;
}

std::vector<std::string> names_by_number(const CodedNames& coded,
                                         const std::vector<int>& number_of_code) {
  // The numbers run from 0 without gaps, so the count of codes that have one is also the size of
  // the list, and each slot gets filled.
  const auto count = static_cast<std::size_t>(
      std::count_if(number_of_code.begin(), number_of_code.end(), [](int n) { return n >= 0; }));
  std::vector<std::string> names(count);
  for (std::size_t c = 0; c < number_of_code.size(); ++c) {
    if (number_of_code[c] >= 0) names[static_cast<std::size_t>(number_of_code[c])] = coded.names[c];
  }
  return names;
}

void CodedRows::add(const std::vector<int>& codes) {
  // The rows {4, 7} and {} are stored as 2, 4, 7, 0. An empty row still takes its count, which is
  // why listed() can subtract one entry per row: 4 - 2 = 2.
  codes_.push_back(static_cast<int>(codes.size()));
  codes_.insert(codes_.end(), codes.begin(), codes.end());
  ++rows_;
}

void CodedRows::number_into(mining::Table& table, const std::vector<int>& number_of_code) {
  int numbers = 0;
  // The largest number plus one. If no code has a number this stays 0, and attribute_count is
  // raised to 1 below.
  for (const int n : number_of_code) numbers = std::max(numbers, n + 1);
  table = mining::Table{};
  // A stored row and its table row have the same length, the count and then the items, so
  // codes_.size() is the exact number of entries needed.
  table.rows.reserve(static_cast<std::size_t>(rows_), codes_.size());
  std::size_t at = 0;
  while (at < codes_.size()) {
    const auto count = static_cast<std::size_t>(codes_[at]);
    const std::span<double> row = table.rows.add_row(count + 1);
    row[0] = static_cast<double>(count);
    if (count <= kShortRow) {
      // Short rows, the most, are kept in order as their numbers come.
      for (std::size_t j = 1; j <= count; ++j) {
        // Each code in a row has to be marked as held in the CodedNames, or its -1 would land in
        // the table as an attribute.
        const double number = number_of_code[static_cast<std::size_t>(codes_[at + j])];
        std::size_t k = j;
        // Moves larger numbers up one place until the new one fits. k stops at 1, so the count in
        // entry 0 is never moved. Numbers coming as 5, 2, 4 give 5, then 2 5, then 2 4 5.
        for (; k > 1 && row[k - 1] > number; --k) row[k] = row[k - 1];
        row[k] = number;
      }
    } else {
      for (std::size_t j = 1; j <= count; ++j) {
        row[j] = number_of_code[static_cast<std::size_t>(codes_[at + j])];
      }
      // Sorting starts after entry 0, which has to remain the count.
      std::sort(row.begin() + 1, row.end());
    }
    at += count + 1;
  }
  // Codes and row count are reset together, because listed() subtracts one from the other.
  codes_ = {};
  rows_ = 0;
  table.row_count = static_cast<int>(table.rows.size());
  table.attribute_count = std::max(numbers, 1);
}

std::vector<std::string> number_read_items(const CodedNames& coded, CodedRows& rows,
                                           const std::vector<LeftItem>& left,
                                           const NumberingPlaces& places, mining::Table& table) {
  // This comes first because it can throw for a left item: table and rows are then still
  // untouched, whereas number_into empties rows.
  const std::vector<int> number_of_code = number_items(coded, left, places);
  rows.number_into(table, number_of_code);
  return names_by_number(coded, number_of_code);
}

}  // namespace pairsift
