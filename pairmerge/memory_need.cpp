// Estimate of a pairmerge run's memory and the check against the memory available.
#include "pairmerge/memory_need.h"

#include <algorithm>

#include "engine/input_error.h"
#include "engine/memory_available.h"

namespace pairmerge {

namespace {

// One cell when every value of its attribute is distinct: the value as read, its row-value
// index, its distinct and normalised value, its gap record, its value group with one row
// entry, and its interval state (next link, absorbed flag, interval rows), with allocation
// overheads. A 200,000 x 3 table of distinct values peaks at about 160 bytes per cell.
constexpr std::int64_t kBytesPerCell = 192;
// One cell in the interval state of each worker beyond the first (measured: about 90).
constexpr std::int64_t kBytesPerWorkerCell = 96;
// One attribute: the headers of its per-attribute lists, and its cell work entries.
constexpr std::int64_t kBytesPerAttribute = 320;
// One row: its list header, weight and allocation overhead.
constexpr std::int64_t kBytesPerRow = 64;

}  // namespace

namespace {

// The bytes that grow with rows x attributes.
std::int64_t cell_bytes(std::int64_t rows, std::int64_t attributes, int workers) {
  const std::int64_t per_cell = mining::saturating_plus(
      kBytesPerCell, mining::saturating_times(kBytesPerWorkerCell, std::max(workers, 1) - 1));
  return mining::saturating_times(mining::saturating_times(rows, attributes), per_cell);
}

}  // namespace

std::int64_t estimated_memory(std::int64_t rows, std::int64_t attributes, int workers) {
  using mining::saturating_plus;
  using mining::saturating_times;
  const std::int64_t cells = cell_bytes(rows, attributes, workers);
  return saturating_plus(cells, saturating_plus(saturating_times(attributes, kBytesPerAttribute),
                                                saturating_times(rows, kBytesPerRow)));
}

void check_memory_need(std::int64_t rows, std::int64_t attributes, int workers,
                       const std::string& file, std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const std::int64_t need = estimated_memory(rows, attributes, workers);
  if (need <= available_bytes) return;
  const std::int64_t by_cells = cell_bytes(rows, attributes, workers);
  const std::int64_t by_attributes = mining::saturating_times(attributes, kBytesPerAttribute);
  std::string driver;
  if (by_cells >= by_attributes) {
    driver = std::to_string(rows) + " rows x " + std::to_string(attributes) + " attributes";
    if (workers > 1) driver += " on " + std::to_string(workers) + " threads";
  } else {
    driver = "the attribute count " + std::to_string(attributes);
  }
  throw mining::InputError(file + ": " + driver + " would need about " +
                           mining::format_mebibytes(need) +
                           " of memory, more than is available to this run");
}

}  // namespace pairmerge
