// Estimate of a run's memory and the check against the machine's memory.
#include "pairsift/memory_need.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "engine/thread_start.h"
#include "pairsift/parallel_extension.h"
#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// Value domains of one present attribute: two value groups, the distinct values, the empty
// bitset entry and its number, with their allocation overheads.
constexpr std::int64_t kBytesPerAttribute = 360;
// One row of the table without its numbers, and one number.
constexpr std::int64_t kBytesPerRow = 48;
constexpr std::int64_t kBytesPerListed = 8;
// A reader of named items holds its rows coded, four bytes for a row and for each number in
// a list whose room doubles as it grows (and for a moment is held twice), until they become
// the table's rows: at its end it holds both.
constexpr std::int64_t kBytesPerCodeRead = 12;
constexpr std::int64_t kBytesPerRowRead = kBytesPerRow + kBytesPerCodeRead;
constexpr std::int64_t kBytesPerListedRead = kBytesPerListed + kBytesPerCodeRead;
// One row of the pairwise table besides its values.
constexpr std::int64_t kBytesPerPairwiseRow = 48;
// A kept pairwise value with its column, and one of a full table.
constexpr std::int64_t kBytesPerSharedPair = 12;
constexpr std::int64_t kBytesPerPairwiseCell = 8;
// Per right attribute, the counts and the columns of one left attribute's shared rows.
constexpr std::int64_t kPairwiseBytesPerRight = 16;
// The search state of one worker: per row, the reach and group of the row in each side's
// partitions and the row lists of a few levels of the search and of the partitions; per
// present attribute, the room of the set pair and of a level's candidates.
constexpr std::int64_t kWorkerBytesPerRow = 48;
constexpr std::int64_t kWorkerBytesPerAttribute = 8;

// The parts of the estimate: the bytes of each structure.
struct MemoryParts {
  std::int64_t table = 0;
  std::int64_t attributes = 0;
  std::int64_t pairwise = 0;
  std::int64_t search = 0;   // the calling thread's search state and the first records
  std::int64_t records = 0;  // the result records counted in search
  std::int64_t workers = 0;  // worker threads beyond the calling thread
};

using mining::saturating_plus;
using mining::saturating_times;

MemoryParts memory_parts(const SiftContext& s, int threads) {
  if (!s.ids.indexed) throw std::logic_error("pairsift: memory estimate before indexing");
  const std::int64_t present = s.ids.id_count();
  const std::int64_t left = s.ids.left_ids;
  const std::int64_t right = present - left;
  std::int64_t listed = 0;
  std::int64_t longest = 0;
  // The left x right ids each row lists, summed: no fewer than the pairs that share a row.
  std::int64_t shared_pairs = 0;
  for (const std::span<const double> row : s.table.rows) {
    listed += static_cast<std::int64_t>(row[0]);
    longest = std::max(longest, static_cast<std::int64_t>(row[0]));
    const auto lefts = static_cast<std::int64_t>(
        std::lower_bound(row.begin() + 1, row.end(), static_cast<double>(left)) -
        (row.begin() + 1));
    shared_pairs = saturating_plus(
        shared_pairs, saturating_times(lefts, static_cast<std::int64_t>(row.size()) - 1 - lefts));
  }
  MemoryParts parts;
  parts.table = saturating_plus(saturating_times(s.table.row_count, kBytesPerRow),
                                saturating_times(listed, kBytesPerListed));
  // The present row lists, about one number per listed attribute (a bitset is never larger).
  parts.attributes = saturating_plus(saturating_times(present, kBytesPerAttribute),
                                     saturating_times(listed, 4));
  // The values of the pairs that share a row with their columns, or every value when the
  // table is small or that takes less room, and the counts and columns of one left attribute
  // with every right one.
  const std::int64_t cells = saturating_times(left, right);
  const std::int64_t full_bytes = saturating_times(cells, kBytesPerPairwiseCell);
  const std::int64_t shared_bytes =
      saturating_times(std::min(cells, shared_pairs), kBytesPerSharedPair);
  parts.pairwise = saturating_plus(
      saturating_plus(cells <= PairwiseTable::kSmallCells ? full_bytes
                                                          : std::min(full_bytes, shared_bytes),
                      saturating_times(left, kBytesPerPairwiseRow)),
      saturating_times(right, kPairwiseBytesPerRight));
  const std::int64_t worker_state =
      saturating_plus(saturating_times(s.table.row_count, kWorkerBytesPerRow),
                      saturating_times(present, kWorkerBytesPerAttribute));
  // The result list grows as results arrive: only the records made at the start count here.
  const std::int64_t first_records =
      std::min<std::int64_t>(s.result_list.number_of_result, mining::ResultList::kInitialRecords);
  parts.records = saturating_times(
      first_records + 1,  // and the candidate
      mining::ResultList::record_bytes(static_cast<int>(std::min(left, longest)),
                                       static_cast<int>(std::min(right, longest))));
  parts.search = saturating_plus(worker_state, parts.records);
  if (threads > 1) {
    // Each worker thread: what the system reserves for a thread (its stack above all) and
    // its search state; the calling thread holds a second state (the walk over the starting
    // pairs beside the commit); the traces waiting for the commit stay within their budget
    // plus one cut trace per worker.
    const std::int64_t per_thread =
        saturating_plus(mining::thread_reserve_bytes(), worker_state);
    const std::int64_t traced = saturating_plus(
        static_cast<std::int64_t>(s.sift.trace_backlog),
        saturating_times(threads, static_cast<std::int64_t>(s.sift.trace_cut)));
    parts.workers = saturating_plus(
        saturating_plus(saturating_times(threads, per_thread), worker_state),
        saturating_times(traced, static_cast<std::int64_t>(kTracedPairBytes)));
  }
  return parts;
}

std::int64_t total(const MemoryParts& parts) {
  return saturating_plus(
      saturating_plus(saturating_plus(parts.table, parts.attributes), parts.pairwise),
      saturating_plus(parts.search, parts.workers));
}

}  // namespace

std::int64_t estimated_memory(const SiftContext& s, int threads) {
  return total(memory_parts(s, threads));
}

void check_memory_need(const SiftContext& s, std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const MemoryParts parts = memory_parts(s, 1);
  const std::int64_t need = total(parts);
  if (need <= available_bytes) return;
  const std::int64_t largest_part =
      std::max({parts.table, parts.attributes, parts.pairwise, parts.search});
  const int present = s.ids.id_count();
  std::ostringstream message;
  message << s.input_file << ": ";
  if (largest_part == parts.pairwise) {
    message << "the pairwise table of " << s.ids.left_ids << " left x "
            << present - s.ids.left_ids << " right attributes present";
  } else if (largest_part == parts.attributes) {
    message << present << " attributes present in " << s.table.row_count << " rows";
  } else if (largest_part == parts.search) {
    message << "the search state of " << s.table.row_count << " rows and " << present
            << " attributes present";
  } else {
    message << s.table.row_count << " rows";
  }
  message << "; with n = " << s.ids.left_count
          << " and number_of_result = " << s.result_list.number_of_result
          << " the run would need about " << mining::format_mebibytes(need)
          << " of memory, more than is available to this run";
  throw mining::InputError(message.str());
}

void check_rows_read(const std::string& file, long long rows, long long listed,
                     std::int64_t name_bytes, std::int64_t available_bytes) {
  if (available_bytes <= 0) return;
  const std::int64_t need =
      saturating_plus(saturating_plus(saturating_times(rows, kBytesPerRowRead),
                                      saturating_times(listed, kBytesPerListedRead)),
                      name_bytes);
  if (need <= available_bytes) return;
  throw mining::InputError(file + ": the " + std::to_string(rows) + " rows read so far need about " +
                           mining::format_mebibytes(need) +
                           " of memory, more than is available to this run");
}

int threads_to_start(const SiftContext& s, int wanted, std::int64_t available_bytes) {
  if (wanted <= 1 || available_bytes <= 0 || estimated_memory(s, wanted) <= available_bytes) {
    return std::max(wanted, 1);
  }
  // The need grows with the threads: the most that fit lie below the first that does not.
  int low = 1;
  int high = wanted;
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (estimated_memory(s, middle) <= available_bytes) {
      low = middle;
    } else {
      high = middle;
    }
  }
  const std::string count = std::to_string(low);
  *s.errors << ("memory left for " + count + " of " + std::to_string(wanted) +
                " worker threads; going on with " + count + "\n");
  s.errors->flush();
  return low;
}

std::int64_t result_record_budget(const SiftContext& s, std::int64_t available_bytes,
                                  int threads) {
  if (available_bytes <= 0) return 0;
  const MemoryParts parts = memory_parts(s, threads);
  const std::int64_t rest = total(parts) - parts.records;
  return std::max(parts.records, available_bytes - rest);
}

}  // namespace pairsift
