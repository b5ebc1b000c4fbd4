// Named items and their numbers: the left items of a --left file first, in the order of that
// file, then every other item in byte order of its name. Readers of named items code each
// name as they first meet it and hold their rows coded; once every row is read, the codes
// become these numbers. Also what every reader of names trims and refuses in a name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mining {
struct Table;
}

namespace pairsift {

// One name of a --left file and the line it stands on.
struct LeftItem {
  std::string name;
  long long line = 0;
};

// The names of a --left file: one a line, blanks (spaces, tabs) around it trimmed; a
// byte-order mark at the start is skipped, a carriage return before a line feed belongs to
// the line end, and a line of blanks names nothing. Throws InputError naming the option and
// the file when it cannot be opened or read or is a folder, and naming the line for a name
// that holds a control character or that an earlier line gives already.
std::vector<LeftItem> read_left_items(const std::string& file);

// What one reading coded: the name of each code, and whether some row holds it (a column of a
// one-hot table may hold none; such a name is no item).
struct CodedNames {
  std::vector<std::string> names;
  std::vector<bool> held;
};

// Where the messages of number_items point.
struct NumberingPlaces {
  std::string input_file;
  std::string left_file;
  // For a one-hot table: a name with a code is a column, which the message of a left item
  // that no row holds then names (its number from 1).
  bool codes_are_columns = false;
};

// The numbers of the held codes: left's names 0 .. left.size()-1 in their order, then the
// other held names in byte order. Returns the number of every code, -1 for a code that no
// row holds. Throws InputError, naming the left file's line, for a left name that no row
// holds, with the closest item names.
std::vector<int> number_items(const CodedNames& coded, const std::vector<LeftItem>& left,
                              const NumberingPlaces& places);

// The names by number, from the numbers number_items gave the codes.
std::vector<std::string> names_by_number(const CodedNames& coded,
                                         const std::vector<int>& number_of_code);

class CodedRows;

// The end of a named reading: numbers the codes (number_items), fills table with rows by
// number (CodedRows::number_into) and returns the names by number.
std::vector<std::string> number_read_items(const CodedNames& coded, CodedRows& rows,
                                           const std::vector<LeftItem>& left,
                                           const NumberingPlaces& places, mining::Table& table);

// The rows a reader codes, held compactly (per row its count, then its codes) until every
// row is read and the codes can be numbered; then they become the table's rows.
class CodedRows {
 public:
  // Adds a row listing codes (each once).
  void add(const std::vector<int>& codes);
  long long rows() const { return rows_; }
  long long listed() const { return static_cast<long long>(codes_.size()) - rows_; }

  // Fills table with the rows in the order added, each listing the numbers of its codes in
  // ascending order (entry 0 the count, as the numbered reader has it), row_count, and
  // attribute_count the count of numbers, at least 1, as the numbered reader counts one more
  // than the largest number. Gives the codes back once the rows are made.
  void number_into(mining::Table& table, const std::vector<int>& number_of_code);

 private:
  std::vector<int> codes_;
  long long rows_ = 0;
};

// A blank of a named input: a space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// text without the blanks around it.
inline std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace pairsift
