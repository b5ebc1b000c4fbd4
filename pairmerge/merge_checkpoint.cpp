// Encoding, decoding and restoring the committed state of pairmerge's search.
#include "pairmerge/merge_checkpoint.h"

#include <climits>

#include "engine/checkpoint_body.h"
#include "engine/checkpoint_file.h"
#include "engine/input_error.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

// Turns the search's progress into a byte string and back, then puts it into a fresh run. Encoding
// and decoding must name the same fields in the same order, since the reader takes each one where
// the last ended. Decoding checks that the body is consistent in itself; restoring checks it
// against the run's attributes and capacity. Restoring leaves the last pair and the console offset
// in the state, as only the sink is filled.
std::string encode_merge_state(const MergeContext& context, const std::vector<int>& x,
                               const std::vector<int>& y, std::uint64_t console_bytes) {
  const MergeSink& sink = context.sink;
  const mining::AttributePartition& at = context.problem.attributes;
  mining::ByteWriter out;
  out.i64(sink.pair_counter);
  out.f64(sink.report_threshold);
  out.u64(console_bytes);
  mining::put_int_list(out, at.left_attributes, 0, static_cast<std::size_t>(at.left_count));
  mining::put_int_list(out, at.right_attributes, 0, static_cast<std::size_t>(at.right_count));
  // Entry 0 is the size, so the numbers start at index 1; a size of 0 writes an empty list.
  mining::put_int_list(out, x, 1, static_cast<std::size_t>(x[0]));
  mining::put_int_list(out, y, 1, static_cast<std::size_t>(y[0]));
  mining::put_results(out, sink.result_list);
  return out.take();
}

std::optional<MergeState> decode_merge_state(std::string_view body, std::string& error) {
  mining::ByteReader in(body);
  MergeState state;
  state.pair_counter = in.i64();
  state.report_threshold = in.f64();
  state.console_bytes = in.u64();
  state.left = mining::get_int_list(in);
  state.right = mining::get_int_list(in);
  state.last_x = mining::get_int_list(in);
  state.last_y = mining::get_int_list(in);
  state.results = mining::get_results(in);
  // Bytes left over are refused as well as missing ones. The counter must fit the sink's int, and
  // a last pair exists exactly when something was counted: a counter of 0 with a last x of {3} is
  // refused.
  if (!in.ok() || !in.at_end() || state.pair_counter < 0 || state.pair_counter > INT_MAX ||
      state.last_x.empty() != state.last_y.empty() ||
      state.last_x.empty() != (state.pair_counter == 0)) {
    error = "its search state does not read as one";
    return std::nullopt;
  }
  return state;
}

void restore_merge_state(const MergeState& state, MergeContext& context) {
  const mining::AttributePartition& at = context.problem.attributes;
  const auto refuse = [](const std::string& what) {
    throw mining::InputError("the checkpoint does not fit this run: " + what);
  };
  if (state.left != at.left_attributes || state.right != at.right_attributes) {
    refuse("it was written for other left or right attributes");
  }
  MergeSink& sink = context.sink;
  mining::ResultList& list = sink.result_list;
  if (static_cast<std::int64_t>(state.results.size()) > list.number_of_result) {
    refuse("it holds more results than number_of_result");
  }
  for (std::size_t i = 0; i < state.results.size(); ++i) {
    const mining::ResultRecord& from = state.results[i];
    if (from.x_size > at.left_count || from.y_size > at.right_count) {
      refuse("a result has more attributes than the run");
    }
    // Slots already there are reused; a new one gets room for the run's full sides, not just this
    // record's sizes.
    if (list.results.size() <= i) {
      list.results.emplace_back();
      list.results.back().allocate(at.left_count, at.right_count);
    }
    list.results[i].copy_from(from);
  }
  // Set after the loop, so a refusal partway leaves the old count standing.
  list.result_count = static_cast<int>(state.results.size());
  sink.pair_counter = static_cast<int>(state.pair_counter);
  sink.report_threshold = state.report_threshold;
}

}  // namespace pairmerge
