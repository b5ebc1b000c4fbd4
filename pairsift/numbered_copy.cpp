// The numbered copy of a named input.
#include "pairsift/numbered_copy.h"

#include <charconv>
#include <ostream>

#include "engine/report_file.h"
#include "engine/table.h"
#include "pairsift/input_options.h"

namespace pairsift {

// Writes a named input's transactions as lines of attribute numbers, with a companion file of
// names. Rows hold ids, which the numbers list translates while each line is built in a reused
// buffer. The two files are written one after the other and independently: a failure of the first
// is recorded and the second is still attempted.
void write_numbered_rows(std::ostream& out, const mining::Table& table,
                         const std::vector<int>& numbers) {
  std::string line;
  char digits[16];
  for (const std::span<const double> row : table.rows) {
    line.clear();
    // Slot 0 of a row is not an item, so the listing starts at 1. Ids 0 and 2 with numbers {3, 5,
    // 9} give the line "3 9".
    for (std::size_t j = 1; j < row.size(); ++j) {
      if (j > 1) line += ' ';
      const int number = numbers[static_cast<std::size_t>(row[j])];
      const auto written = std::to_chars(digits, digits + sizeof digits, number);
      // to_chars writes no terminator, so its end pointer bounds the text; a 32-bit int takes at
      // most 11 characters of the 16.
      line.append(digits, written.ptr);
    }
    line += '\n';
    if (!out.write(line.data(), static_cast<std::streamsize>(line.size()))) return;
  }
}

void write_item_names(std::ostream& out, const std::vector<std::string>& names) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The names reader skips a byte-order mark at the start of its file.
    if (k == 0 && names[k].rfind("\xEF\xBB\xBF", 0) == 0) out << "0\t";
    out << names[k] << '\n';
  }
}

std::vector<std::string> write_numbered_copy(const std::string& file,
                                             const mining::Table& table,
                                             const std::vector<int>& numbers,
                                             const std::vector<std::string>& names) {
  std::vector<std::string> failed;
  {
    mining::ReportFile copy(file);
    if (copy.good()) write_numbered_rows(copy.stream(), table, numbers);
    if (!copy.commit()) failed.push_back(file);
  }
  const std::string names_file = numbered_names_file(file);
  mining::ReportFile names_copy(names_file);
  if (names_copy.good()) write_item_names(names_copy.stream(), names);
  if (!names_copy.commit()) failed.push_back(names_file);
  return failed;
}

}  // namespace pairsift
