// Fuzz target: the weighted-table reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairmerge/table_reader.h"

namespace {
// Memory the reader may plan for: well inside the fuzzer's own limit.
constexpr std::int64_t kAvailable = std::int64_t{256} << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  mining::Table table;
  try {
    pairmerge::parse_table(in, "fuzz.txt", static_cast<std::int64_t>(size), kAvailable, table);
  } catch (const mining::InputError&) {
    return 0;
  }
  // An accepted table holds what its header announced, with a usable total weight.
  if (static_cast<int>(table.rows.size()) != table.row_count ||
      static_cast<int>(table.weights.size()) != table.row_count || table.total_weight <= 0) {
    __builtin_trap();
  }
  for (const auto& row : table.rows) {
    if (static_cast<int>(row.size()) != table.attribute_count) __builtin_trap();
  }
  return 0;
}
