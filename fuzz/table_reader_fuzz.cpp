// Fuzz target: the weighted-table reader on arbitrary bytes, line by line and on threads.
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

// Reads text into table with the given workers and way of reading in parallel; the error
// line, or empty when the table was accepted.
std::string read(const std::string& text, int workers, const pairmerge::ParallelReading& parallel,
                 mining::Table& table) {
  std::istringstream in(text);
  try {
    pairmerge::parse_table(in, "fuzz.txt", static_cast<std::int64_t>(text.size()), kAvailable,
                           table, workers, parallel);
  } catch (const mining::InputError& error) {
    return error.what();
  }
  return "";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  mining::Table table;
  const std::string error = read(text, 1, {}, table);
  // Read on three threads in small windows: the same table or the same error line.
  mining::Table threaded;
  if (read(text, 3, {0, 256}, threaded) != error) __builtin_trap();
  if (!error.empty()) return 0;
  if (!(threaded.rows == table.rows) || threaded.weights != table.weights ||
      threaded.total_weight != table.total_weight) {
    __builtin_trap();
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
