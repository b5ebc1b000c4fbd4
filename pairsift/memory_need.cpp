// Estimate of a run's memory and the check against the machine's memory.
#include "pairsift/memory_need.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "engine/input_error.h"
#include "engine/mi_search.h"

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

constexpr std::int64_t kMebibyte = 1024 * 1024;

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// Products and sums of non-negative byte counts, held at the largest int64 instead of
// overflowing: half the attribute numbers of an int times the other half, times eight bytes,
// already passes it.
std::int64_t times(std::int64_t a, std::int64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kMost / b ? kMost : a * b;
}

std::int64_t plus(std::int64_t a, std::int64_t b) { return a > kMost - b ? kMost : a + b; }

}  // namespace

std::int64_t estimated_memory(const mining::MiSearch& s) {
  const std::int64_t attributes = s.table.attribute_count;
  const std::int64_t left = std::clamp<std::int64_t>(s.attributes.left_count, 0, attributes);
  const std::int64_t right = attributes - left;
  std::int64_t listed = 0;
  std::int64_t longest = 0;
  for (const std::vector<double>& row : s.table.rows) {
    listed += static_cast<std::int64_t>(row[0]);
    longest = std::max(longest, static_cast<std::int64_t>(row[0]));
  }
  const std::int64_t table = plus(times(s.table.row_count, kBytesPerRow),
                                  times(listed, kBytesPerListed));
  // The present row lists, about one number per listed attribute (a bitset is never larger).
  const std::int64_t domains = plus(times(attributes, kBytesPerAttribute), times(listed, 4));
  const std::int64_t pairwise = times(times(left, right), 8);
  const std::int64_t results =
      times(s.result_list.number_of_result,
            plus(kBytesPerRecord, times(kBytesPerRecordEntry * 2, longest)));
  return plus(plus(table, domains), plus(pairwise, results));
}

std::int64_t physical_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemTotal:", 0) != 0) continue;
    std::istringstream fields(line.substr(9));
    std::int64_t kibibytes = 0;
    if (fields >> kibibytes) return kibibytes * 1024;
  }
  return 0;
}

void check_memory_need(const mining::MiSearch& s, std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const std::int64_t need = estimated_memory(s);
  if (need <= available_bytes) return;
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
  std::ostringstream message;
  message << s.input_file;
  if (line > 0) message << ": line " << line;
  message << ": the largest attribute number, " << largest << ", makes "
          << s.table.attribute_count << " attributes; with n = " << s.attributes.left_count
          << " and number_of_result = " << s.result_list.number_of_result
          << " the run would need about " << need / kMebibyte
          << " MiB of memory, more than this machine has";
  throw mining::InputError(message.str());
}

}  // namespace pairsift
