// Estimate of a run's memory and the check against the machine's memory.
#include "pairsift/memory_need.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// Value domains of one attribute: two value groups, the distinct and normalised values, the
// gap order and the empty bitset entry, with their allocation overheads.
constexpr std::int64_t kBytesPerAttribute = 360;
// One result record without its lists, and one list entry (attribute, two bounds).
constexpr std::int64_t kBytesPerRecord = 400;
constexpr std::int64_t kBytesPerRecordEntry = 24;
// One row of the table without its numbers, and one number.
constexpr std::int64_t kBytesPerRow = 48;
constexpr std::int64_t kBytesPerListed = 8;

// One part of the estimate: the bytes of one structure.
struct MemoryParts {
  std::int64_t table = 0;
  std::int64_t domains = 0;
  std::int64_t pairwise = 0;
  std::int64_t results = 0;
  std::int64_t longest = 0;  // attributes of the longest row
};

using mining::saturating_plus;
using mining::saturating_times;

MemoryParts memory_parts(const SiftContext& s) {
  const std::int64_t attributes = s.table.attribute_count;
  const std::int64_t left = std::clamp<std::int64_t>(s.attributes.left_count, 0, attributes);
  const std::int64_t right = attributes - left;
  std::int64_t listed = 0;
  MemoryParts parts;
  for (const std::vector<double>& row : s.table.rows) {
    listed += static_cast<std::int64_t>(row[0]);
    parts.longest = std::max(parts.longest, static_cast<std::int64_t>(row[0]));
  }
  parts.table = saturating_plus(saturating_times(s.table.row_count, kBytesPerRow),
                                saturating_times(listed, kBytesPerListed));
  // The present row lists, about one number per listed attribute (a bitset is never larger).
  parts.domains = saturating_plus(saturating_times(attributes, kBytesPerAttribute),
                                  saturating_times(listed, 4));
  parts.pairwise = saturating_times(saturating_times(left, right), 8);
  parts.results = saturating_times(
      s.result_list.number_of_result,
      saturating_plus(kBytesPerRecord, saturating_times(kBytesPerRecordEntry * 2, parts.longest)));
  return parts;
}

}  // namespace

std::int64_t estimated_memory(const SiftContext& s) {
  const MemoryParts parts = memory_parts(s);
  return saturating_plus(saturating_plus(parts.table, parts.domains),
                         saturating_plus(parts.pairwise, parts.results));
}

void check_memory_need(const SiftContext& s, std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const std::int64_t need = estimated_memory(s);
  if (need <= available_bytes) return;
  const MemoryParts parts = memory_parts(s);
  const std::int64_t largest_part =
      std::max({parts.table, parts.domains, parts.pairwise, parts.results});
  std::ostringstream message;
  message << s.input_file;
  if (largest_part == parts.domains) {
    // The line that names the largest attribute number.
    const int largest = s.table.attribute_count - 1;
    std::size_t line = 0;
    for (std::size_t r = 0; r < s.table.rows.size(); ++r) {
      const std::vector<double>& row = s.table.rows[r];
      if (row[0] > 0 && row.back() == largest) {
        line = r + 1;
        break;
      }
    }
    if (line > 0) message << ": line " << line;
    message << ": the largest attribute number, " << largest << ", makes "
            << s.table.attribute_count << " attributes";
  } else if (largest_part == parts.pairwise) {
    message << ": the pairwise table of " << s.attributes.left_count << " left x "
            << s.table.attribute_count - s.attributes.left_count << " right attributes";
  } else if (largest_part == parts.results) {
    message << ": number_of_result = " << s.result_list.number_of_result
            << " records of up to " << parts.longest << " attributes per side";
  } else {
    message << ": " << s.table.row_count << " rows";
  }
  message << "; with n = " << s.attributes.left_count
          << " and number_of_result = " << s.result_list.number_of_result
          << " the run would need about " << mining::format_mebibytes(need)
          << " of memory, more than is available to this run";
  throw mining::InputError(message.str());
}

}  // namespace pairsift
