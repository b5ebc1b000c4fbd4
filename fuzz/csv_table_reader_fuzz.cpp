// Fuzz target: the reader of tables with a header on arbitrary bytes. The first byte picks
// the separator, a weight column and what a missing value does; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairmerge/csv_table_reader.h"

namespace {
// Memory the reader may plan for: well inside the fuzzer's own limit.
constexpr std::int64_t kAvailable = std::int64_t{256} << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  pairmerge::CsvTableSettings settings;
  settings.separator = (choice & 1) != 0 ? '\t' : ',';
  if ((choice & 6) == 2) settings.weight_column = "w";
  if ((choice & 6) == 4) settings.weight_column = "0";
  settings.missing =
      (choice & 8) != 0 ? pairmerge::MissingValues::drop : pairmerge::MissingValues::refuse;
  std::istringstream in(text);
  mining::Table table;
  pairmerge::CsvTableColumns columns;
  try {
    pairmerge::parse_csv_table(in, "fuzz.csv", kAvailable, settings, table, columns);
  } catch (const mining::InputError&) {
    return 0;
  }
  // An accepted table is whole: every row has every attribute, every weight is counted, and
  // every value of a text column is one of its codes.
  const auto attributes = static_cast<std::size_t>(table.attribute_count);
  if (static_cast<int>(table.rows.size()) != table.row_count ||
      static_cast<int>(table.weights.size()) != table.row_count || table.total_weight <= 0 ||
      columns.names.size() != attributes || columns.categories.size() != attributes) {
    __builtin_trap();
  }
  long long total = 0;
  for (int w : table.weights) total += w;
  if (total != table.total_weight) __builtin_trap();
  for (const auto& row : table.rows) {
    if (row.size() != attributes) __builtin_trap();
    for (std::size_t a = 0; a < attributes; ++a) {
      const std::size_t codes = columns.categories[a].size();
      if (codes > 0 && !(row[a] >= 0 && row[a] < static_cast<double>(codes) &&
                         row[a] == static_cast<double>(static_cast<std::size_t>(row[a])))) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
