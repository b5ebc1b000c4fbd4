// Estimates of a pairmerge run's memory, and the checks against the memory available.
#include "pairmerge/memory_need.h"

#include <algorithm>
#include <cmath>

#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "engine/thread_start.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"

namespace pairmerge {

namespace {

using mining::saturating_plus;
using mining::saturating_times;

// One cell when every value of its attribute is distinct: the value as read, its row-value
// index, its distinct and normalised value, its gap record, its value group with one row
// entry, and its interval state (next link, absorbed flag, interval rows), with allocation
// overheads. A 200,000 x 3 table of distinct values peaks at about 160 bytes per cell.
constexpr std::int64_t kBytesPerCell = 192;
// One attribute: the headers of its per-attribute lists, and its cell work entries.
constexpr std::int64_t kBytesPerAttribute = 320;
// One row: its list header, weight and allocation overhead.
constexpr std::int64_t kBytesPerRow = 64;

// A further worker, per distinct value of an attribute: its interval state (next link,
// absorbed flag, interval rows: 21 bytes), and when the value's attribute is in the pair,
// the value's score terms (cached count, term, next head and head of its interval, its slots
// in the side's sum trees: 40 bytes), its interval in the cell tally (24 bytes) and its merge
// in the balance record (side and attribute), with allocation overheads.
constexpr std::int64_t kWorkerBytesPerValue = 104;
// Per row and prefix level of the cell tally: the row's cell, and a weight and a row of the
// cell (at most one cell per row).
constexpr std::int64_t kWorkerBytesPerRowLevel = 16;
// Per row: the tally's scratch per cell of the finest level (at most one cell per row).
constexpr std::int64_t kWorkerBytesPerRow = 24;
// An outcome, per value of the pair's attributes beyond its bytes per row: the value's
// interval, and the interval's bounds.
constexpr std::int64_t kOutcomeBytesPerValue = 24;

// The bytes that grow with rows x attributes.
std::int64_t cell_bytes(std::int64_t rows, std::int64_t attributes) {
  return saturating_times(saturating_times(rows, attributes), kBytesPerCell);
}

// Distinct values of every attribute together.
std::int64_t value_count(const MergeProblem& problem) {
  std::int64_t values = 0;
  for (int count : problem.domains.distinct_count) values += count;
  return values;
}

// The smaller of n and the pair count, as a count.
std::int64_t at_most_pairs(std::int64_t n, double pairs) {
  return pairs < static_cast<double>(n) ? static_cast<std::int64_t>(pairs) : n;
}

}  // namespace

std::int64_t estimated_memory(std::int64_t rows, std::int64_t attributes) {
  return saturating_plus(cell_bytes(rows, attributes),
                         saturating_plus(saturating_times(attributes, kBytesPerAttribute),
                                         saturating_times(rows, kBytesPerRow)));
}

void check_memory_need(std::int64_t rows, std::int64_t attributes, int /*workers*/,
                       const std::string& file, std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const std::int64_t need = estimated_memory(rows, attributes);
  if (need <= available_bytes) return;
  const std::int64_t by_cells = cell_bytes(rows, attributes);
  const std::int64_t by_attributes = saturating_times(attributes, kBytesPerAttribute);
  const std::string driver =
      by_cells >= by_attributes
          ? std::to_string(rows) + " rows x " + std::to_string(attributes) + " attributes"
          : "the attribute count " + std::to_string(attributes);
  throw mining::InputError(file + ": " + driver + " would need about " +
                           mining::format_mebibytes(need) +
                           " of memory, more than is available to this run");
}

std::int64_t worker_memory(const MergeProblem& problem) {
  const mining::AttributePartition& at = problem.attributes;
  const std::int64_t rows = problem.table.row_count;
  // The levels of the largest pair: every X prefix length, and two Y levels per Y length.
  const std::int64_t levels = std::int64_t{at.left_count} + 1 + 2 * std::int64_t{at.right_count};
  const std::int64_t per_row =
      saturating_plus(saturating_times(levels, kWorkerBytesPerRowLevel), kWorkerBytesPerRow);
  return saturating_plus(saturating_times(value_count(problem), kWorkerBytesPerValue),
                         saturating_times(rows, per_row));
}

std::int64_t search_memory(const MergeProblem& problem, int workers) {
  workers = std::max(workers, 1);
  const double pairs = pair_count(problem);
  const std::int64_t rows = problem.table.row_count;
  const std::int64_t busy = at_most_pairs(workers, pairs);
  const std::int64_t in_flight =
      workers == 1 ? 1
                   : static_cast<std::int64_t>(pairs_in_flight(workers, problem.table.row_count));
  const std::int64_t outcomes = at_most_pairs(in_flight, pairs);
  const std::int64_t outcome_bytes =
      saturating_plus(saturating_times(rows, static_cast<std::int64_t>(kOutcomeBytesPerRow)),
                      saturating_times(value_count(problem), kOutcomeBytesPerValue));
  std::int64_t bytes = saturating_plus(saturating_times(busy, worker_memory(problem)),
                                       saturating_times(outcomes, outcome_bytes));
  if (workers > 1) {
    // The workers, the report writer and the progress line's drawer.
    bytes = saturating_plus(
        bytes, saturating_times(std::int64_t{workers} + 2, mining::thread_reserve_bytes()));
  }
  return bytes;
}

int workers_that_fit(const MergeProblem& problem, int wanted, std::int64_t available_bytes) {
  if (available_bytes <= 0 || search_memory(problem, wanted) <= available_bytes) {
    return wanted;
  }
  // The need grows with the workers: the most that fit lie below the first that does not.
  int low = 1;
  int high = wanted;
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (search_memory(problem, middle) <= available_bytes) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace pairmerge
