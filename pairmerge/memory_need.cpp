// Estimate of a pairmerge run's memory and the check against the memory available.
#include "pairmerge/memory_need.h"

#include "engine/input_error.h"
#include "engine/memory_available.h"

namespace pairmerge {

namespace {

// One cell when every value of its attribute is distinct: the value as read, its row-value
// index, its distinct and normalised value, its gap record, its value group with one row
// entry, and its interval state (next link, absorbed flag, interval rows).
constexpr std::int64_t kBytesPerCell = 128;
// One attribute: the headers of its per-attribute lists, and its cell work entries.
constexpr std::int64_t kBytesPerAttribute = 320;
// One row: its list header, weight and allocation overhead.
constexpr std::int64_t kBytesPerRow = 64;

}  // namespace

std::int64_t estimated_memory(std::int64_t rows, std::int64_t attributes) {
  using mining::saturating_plus;
  using mining::saturating_times;
  const std::int64_t cells = saturating_times(saturating_times(rows, attributes), kBytesPerCell);
  return saturating_plus(cells, saturating_plus(saturating_times(attributes, kBytesPerAttribute),
                                                saturating_times(rows, kBytesPerRow)));
}

void check_memory_need(std::int64_t rows, std::int64_t attributes, const std::string& file,
                       std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const std::int64_t need = estimated_memory(rows, attributes);
  if (need <= available_bytes) return;
  const std::int64_t by_cells =
      mining::saturating_times(mining::saturating_times(rows, attributes), kBytesPerCell);
  const std::int64_t by_attributes = mining::saturating_times(attributes, kBytesPerAttribute);
  std::string driver;
  if (by_cells >= by_attributes) {
    driver = std::to_string(rows) + " rows x " + std::to_string(attributes) + " attributes";
  } else {
    driver = "the attribute count " + std::to_string(attributes);
  }
  throw mining::InputError(file + ": " + driver + " would need about " +
                           mining::format_mebibytes(need) +
                           " of memory, more than is available to this run");
}

}  // namespace pairmerge
