// Fuzz target: the transaction reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/transaction_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  mining::Table table;
  try {
    pairsift::parse_transactions(in, "fuzz.txt", table);
  } catch (const mining::InputError&) {
    return 0;
  }
  // Every row: its count, then that many attribute numbers, ascending, below the count.
  if (static_cast<int>(table.rows.size()) != table.row_count || table.attribute_count < 1) {
    __builtin_trap();
  }
  for (const auto& row : table.rows) {
    if (row.empty() || row[0] != static_cast<double>(row.size() - 1)) __builtin_trap();
    for (std::size_t j = 1; j < row.size(); ++j) {
      if (row[j] < 0 || row[j] >= table.attribute_count) __builtin_trap();
      if (j > 1 && !(row[j - 1] < row[j])) __builtin_trap();
    }
  }
  return 0;
}
