// The committed state of pairmerge's search, as the body of a checkpoint: where the search
// stands in its order, the result list, the report threshold, the pair count and the offset
// of the console text. Not the table: a resumed run reads it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result_list.h"

namespace pairmerge {

struct MergeContext;

struct MergeState {
  std::int64_t pair_counter = 0;
  double report_threshold = 0.0;
  std::uint64_t console_bytes = 0;  // console text written up to the last pair committed
  // The run's attribute lists, after the exclusions.
  std::vector<int> left;
  std::vector<int> right;
  // The last pair committed (attribute numbers); empty when none was.
  std::vector<int> last_x;
  std::vector<int> last_y;
  // The stored results, best first (each record's lists hold its sizes' entries).
  std::vector<mining::ResultRecord> results;
};

// The body for the context's sink as it stands after the pair x, y (counted lists, entry 0
// the size; size 0 when no pair was committed yet).
std::string encode_merge_state(const MergeContext& context, const std::vector<int>& x,
                               const std::vector<int>& y, std::uint64_t console_bytes);

// The state in body, or nothing with error set to what is wrong with it.
std::optional<MergeState> decode_merge_state(std::string_view body, std::string& error);

// Once the set-up is done: puts the state into the context's sink. Throws InputError when it
// does not fit the run (other attribute lists, a result beyond them or the list's capacity).
void restore_merge_state(const MergeState& state, MergeContext& context);

}  // namespace pairmerge
