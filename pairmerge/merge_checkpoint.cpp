// Encoding, decoding and restoring the committed state of pairmerge's search.
#include "pairmerge/merge_checkpoint.h"

#include <climits>

#include "engine/checkpoint_file.h"
#include "engine/input_error.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

void put_list(mining::ByteWriter& out, const std::vector<int>& list, std::size_t from,
              std::size_t count) {
  out.u32(static_cast<std::uint32_t>(count));
  for (std::size_t k = 0; k < count; ++k) out.u32(static_cast<std::uint32_t>(list[from + k]));
}

std::vector<int> get_list(mining::ByteReader& in) {
  const std::uint32_t count = in.count(4);
  std::vector<int> list(count);
  for (int& v : list) v = static_cast<int>(in.u32());
  return list;
}

void put_side(mining::ByteWriter& out, int size, const std::vector<int>& attrs,
              const std::vector<double>& low, const std::vector<double>& high) {
  out.u32(static_cast<std::uint32_t>(size));
  for (int k = 0; k < size; ++k) {
    out.u32(static_cast<std::uint32_t>(attrs[k]));
    out.f64(low[k]);
    out.f64(high[k]);
  }
}

int get_side(mining::ByteReader& in, std::vector<int>& attrs, std::vector<double>& low,
             std::vector<double>& high) {
  const std::uint32_t size = in.count(20);
  attrs.resize(size);
  low.resize(size);
  high.resize(size);
  for (std::uint32_t k = 0; k < size; ++k) {
    attrs[k] = static_cast<int>(in.u32());
    low[k] = in.f64();
    high[k] = in.f64();
  }
  return static_cast<int>(size);
}

}  // namespace

std::string encode_merge_state(const MergeContext& context, const std::vector<int>& x,
                               const std::vector<int>& y, std::uint64_t console_bytes) {
  const MergeSink& sink = context.sink;
  const mining::AttributePartition& at = context.problem.attributes;
  mining::ByteWriter out;
  out.i64(sink.pair_counter);
  out.f64(sink.report_threshold);
  out.u64(console_bytes);
  put_list(out, at.left_attributes, 0, static_cast<std::size_t>(at.left_count));
  put_list(out, at.right_attributes, 0, static_cast<std::size_t>(at.right_count));
  put_list(out, x, 1, static_cast<std::size_t>(x[0]));
  put_list(out, y, 1, static_cast<std::size_t>(y[0]));
  const mining::ResultList& list = sink.result_list;
  out.u32(static_cast<std::uint32_t>(list.result_count));
  for (int i = 0; i < list.result_count; ++i) {
    const mining::ResultRecord& r = list.results[static_cast<std::size_t>(i)];
    put_side(out, r.x_size, r.x_attrs, r.x_low, r.x_high);
    put_side(out, r.y_size, r.y_attrs, r.y_low, r.y_high);
    for (double v : {r.mi, r.ratio, r.entropy, r.recall, r.opp_recall, r.allconf, r.p,
                     r.joint_weight, r.x_weight, r.y_weight}) {
      out.f64(v);
    }
  }
  return out.take();
}

std::optional<MergeState> decode_merge_state(std::string_view body, std::string& error) {
  mining::ByteReader in(body);
  MergeState state;
  state.pair_counter = in.i64();
  state.report_threshold = in.f64();
  state.console_bytes = in.u64();
  state.left = get_list(in);
  state.right = get_list(in);
  state.last_x = get_list(in);
  state.last_y = get_list(in);
  const std::uint32_t results = in.count(8 + 80);
  state.results.resize(results);
  for (mining::ResultRecord& r : state.results) {
    r.x_size = get_side(in, r.x_attrs, r.x_low, r.x_high);
    r.y_size = get_side(in, r.y_attrs, r.y_low, r.y_high);
    for (double* v : {&r.mi, &r.ratio, &r.entropy, &r.recall, &r.opp_recall, &r.allconf, &r.p,
                      &r.joint_weight, &r.x_weight, &r.y_weight}) {
      *v = in.f64();
    }
    if (!in.ok()) break;
  }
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
    if (list.results.size() <= i) {
      list.results.emplace_back();
      list.results.back().allocate(at.left_count, at.right_count);
    }
    list.results[i].copy_from(from);
  }
  list.result_count = static_cast<int>(state.results.size());
  sink.pair_counter = static_cast<int>(state.pair_counter);
  sink.report_threshold = state.report_threshold;
}

}  // namespace pairmerge
