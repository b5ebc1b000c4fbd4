// Reader of a one-hot table.
#include "pairsift/onehot_reader.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>
#include <unordered_map>

#include "engine/csv_records.h"
#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/memory_need.h"

namespace pairsift {

namespace {

using mining::CsvField;
using mining::InputError;
using mining::quoted_excerpt;

// What a column costs besides its name's bytes.
constexpr std::int64_t kBytesPerColumn = 64;

// Turns a one-hot table into transactions. The header yields the item names, whose column
// positions serve as codes; each later row is reduced to the codes of its present cells, and a
// mark per column records whether some row holds that item. Codes become final item numbers only
// after the last row, because the marks are complete only then. Memory is checked once for the
// names and again as the row count grows.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a')
                                                     : text[i];
    if (c != lower_word[i]) return false;
  }
  return true;
}

// What a cell says of its row's item.
enum class Cell { absent, present, neither };

// A bare 0 or 1 is answered without trimming. Otherwise " True " is present, while "1.0", "yes"
// and an empty cell are neither, which the caller refuses with the cell's position.
Cell read_cell(std::string_view text) {
  if (text.size() == 1) {
    if (text[0] == '1') return Cell::present;
    if (text[0] == '0') return Cell::absent;
  }
  text = trim_blanks(text);
  if (text == "1" || equals_ignoring_case(text, "true")) return Cell::present;
  if (text == "0" || equals_ignoring_case(text, "false")) return Cell::absent;
  return Cell::neither;
}

// One field, unquoted, of blanks only: nothing was written on the line.
bool is_empty_line(const std::vector<CsvField>& fields) {
  // A quoted field does not make an empty line: in a one-column table a row holding just "" goes
  // on to the cell check and is refused there as an empty cell.
  if (fields.size() != 1 || fields[0].quoted) return false;
  return std::all_of(fields[0].text.begin(), fields[0].text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The header: every column's name, trimmed and checked.
CodedNames read_header(mining::CsvRecordReader& reader, std::vector<CsvField>& fields,
                       const std::string& file) {
  if (!reader.next(fields)) {
    throw InputError(file + ": line 1: no header line of item names (the file is empty)");
  }
  const long long line = reader.line();
  // The bound keeps every column index within an int, the type of the row codes built from it
  // later.
  if (reader.field_count() > static_cast<std::size_t>(kMostItems)) {
    throw InputError(file + ": line " + std::to_string(line) + ": more than " +
                     std::to_string(kMostItems) + " columns");
  }
  CodedNames coded;
  coded.names.reserve(fields.size());
  std::unordered_map<std::string_view, std::size_t> first_of;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const std::string_view name = trim_blanks(fields[c].text);
    const std::string where = file + ": line " + std::to_string(fields[c].line) + ", column " +
                              std::to_string(c + 1) + ": ";
    if (name.empty()) {
      throw InputError(
          where + "the column has no name" +
          (c == 0 ? " (a data frame's index, maybe: pandas writes none with index=False)" : ""));
    }
    const int control = mining::first_control_character(name);
    if (control >= 0) {
      throw InputError(where + "an item name must not hold the control character " +
                       mining::control_character_name(control));
    }
    coded.names.emplace_back(name);
  }
  // The names stay in place from here on, so the index may point into them.
  for (std::size_t c = 0; c < coded.names.size(); ++c) {
    // On a repeated name emplace keeps the earlier entry, so seen->second is the first column of
    // that name: the header a,b,a is refused naming columns 1 and 3.
    const auto [seen, added] = first_of.emplace(coded.names[c], c);
    if (!added) {
      throw InputError(file + ": line " + std::to_string(line) + ": columns " +
                       std::to_string(seen->second + 1) + " and " + std::to_string(c + 1) +
                       " are both named " + quoted_excerpt(coded.names[c]));
    }
  }
  // All marks start false; parse_onehot sets one when it meets a present cell in that column.
  coded.held.assign(coded.names.size(), false);
  return coded;
}

}  // namespace

std::vector<std::string> parse_onehot(std::istream& in, const std::string& file,
                                      const NamedReadSettings& settings, mining::Table& t) {
  t = mining::Table{};
  // Declared outside the try so that the handler can still report it once the reader and the rows
  // are gone.
  long long rows_read = 0;
  try {
    mining::CsvRecordReader reader(in, settings.separator, file, settings.block_size);
    reader.allow_blanks_around_quotes();
    std::vector<CsvField> fields;
    CodedNames coded = read_header(reader, fields, file);
    const std::size_t columns = coded.names.size();
    std::int64_t name_bytes = 0;
    for (const std::string& name : coded.names) {
      name_bytes += static_cast<std::int64_t>(name.size()) + kBytesPerColumn;
    }
    // Checked before any row, since a very wide header can be too much by itself. Columns "milk"
    // and "tea" count as 4 + 3 + 2 * 64 = 135 bytes.
    check_rows_read(file, 0, 0, name_bytes, settings.available_bytes);

    CodedRows rows;
    std::vector<int> row_codes;
    long long empty_lines = 0;
    long long first_empty_line = 0;
    while (reader.next(fields, columns)) {
      const long long line = reader.line();
      if (is_empty_line(fields)) {
        // An empty line is only remembered here, because it is an error only if another row
        // follows. The first one's line is kept for that message.
        if (empty_lines++ == 0) first_empty_line = line;
        continue;
      }
      if (empty_lines > 0) {
        throw InputError(file + ": line " + std::to_string(first_empty_line) +
                         ": an empty line between rows (a row without items has 0 in every "
                         "column)");
      }
      if (reader.field_count() != columns) {
        const std::size_t count = reader.field_count();
        throw InputError(file + ": line " + std::to_string(line) + ": " +
                         std::to_string(count) + (count == 1 ? " field" : " fields") +
                         ", but the header line has " + std::to_string(columns) +
                         (columns == 1 ? " column" : " columns"));
      }
      const long long r = rows.rows();
      // Refused before the row is added, so the row count never passes what an int holds.
      if (r == INT_MAX) {
        throw InputError(file + ": line " + std::to_string(line) + ": more than " +
                         std::to_string(INT_MAX) + " rows");
      }
      // True when r + 1 is a power of two: for r = 3, 4 & 3 is 0 and memory is checked; for r = 4,
      // 5 & 4 is 4 and it is not. The row just read is not stored yet, hence r + 1 as the count.
      if (((r + 1) & r) == 0) {
        check_rows_read(file, r + 1, rows.listed(), name_bytes, settings.available_bytes);
      }
      row_codes.clear();
      for (std::size_t c = 0; c < columns; ++c) {
        const Cell cell = read_cell(fields[c].text);
        if (cell == Cell::absent) continue;
        if (cell == Cell::present) {
          // Columns are walked from left to right, so the codes of a row come out ascending.
          row_codes.push_back(static_cast<int>(c));
          coded.held[c] = true;
          continue;
        }
        const std::string_view text = trim_blanks(fields[c].text);
        throw InputError(file + ": line " + std::to_string(fields[c].line) + ", column " +
                         std::to_string(c + 1) + " (" +
                         mining::printable_excerpt(coded.names[c]) + "): " +
                         (text.empty() ? std::string("an empty cell")
                                       : "the cell " + quoted_excerpt(text)) +
                         " is not 0, 1, true or false");
      }
      rows.add(row_codes);
      // Updated only once the row is stored, so an out-of-memory message counts complete rows and
      // not the one in progress.
      rows_read = rows.rows();
    }
    return number_read_items(coded, rows, settings.left, {file, settings.left_file, true}, t);
  } catch (const std::bad_alloc&) {
    // What the reading held is given back by now, so the message itself finds memory.
    t = mining::Table{};
    throw InputError(file + ": out of memory after reading " + std::to_string(rows_read) +
                     " rows");
  }
}

}  // namespace pairsift
