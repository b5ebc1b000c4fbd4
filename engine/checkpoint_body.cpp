// The pieces both programs' checkpoint bodies hold.
#include "engine/checkpoint_body.h"

#include <cstdint>
#include <cstdio>

namespace mining {

namespace {

// An entry takes 20 bytes: 4 for the attribute and 8 for each bound. The field order must stay in
// step with get_side. The size is passed apart from the vectors, of which only the first size
// entries are written.
void put_side(ByteWriter& out, int size, const std::vector<int>& attrs,
              const std::vector<double>& low, const std::vector<double>& high) {
  out.u32(static_cast<std::uint32_t>(size));
  for (int k = 0; k < size; ++k) {
    out.u32(static_cast<std::uint32_t>(attrs[k]));
    out.f64(low[k]);
    out.f64(high[k]);
  }
}

int get_side(ByteReader& in, std::vector<int>& attrs, std::vector<double>& low,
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

void put_int_list(ByteWriter& out, const std::vector<int>& list, std::size_t from,
                  std::size_t count) {
  out.u32(static_cast<std::uint32_t>(count));
  // A negative number survives the trip through unsigned: -1 is written as 0xffffffff and
  // get_int_list casts it back to -1. The caller must keep from + count within the list.
  for (std::size_t k = 0; k < count; ++k) out.u32(static_cast<std::uint32_t>(list[from + k]));
}

std::vector<int> get_int_list(ByteReader& in) {
  const std::uint32_t count = in.count(4);
  std::vector<int> list(count);
  for (int& v : list) v = static_cast<int>(in.u32());
  return list;
}

void put_results(ByteWriter& out, const ResultList& list) {
  out.u32(static_cast<std::uint32_t>(list.result_count));
  for (int i = 0; i < list.result_count; ++i) {
    const ResultRecord& r = list.results[static_cast<std::size_t>(i)];
    put_side(out, r.x_size, r.x_attrs, r.x_low, r.x_high);
    put_side(out, r.y_size, r.y_attrs, r.y_low, r.y_high);
    // These ten doubles carry no tags, so get_results has to list the same fields in the same
    // order.
    for (double v : {r.mi, r.ratio, r.entropy, r.recall, r.opp_recall, r.allconf, r.p,
                     r.joint_weight, r.x_weight, r.y_weight}) {
      out.f64(v);
    }
  }
}

std::vector<ResultRecord> get_results(ByteReader& in) {
  // A record takes at least its two side counts and its ten measures.
  std::vector<ResultRecord> results(in.count(8 + 80));
  for (ResultRecord& r : results) {
    r.x_size = get_side(in, r.x_attrs, r.x_low, r.x_high);
    r.y_size = get_side(in, r.y_attrs, r.y_low, r.y_high);
    for (double* v : {&r.mi, &r.ratio, &r.entropy, &r.recall, &r.opp_recall, &r.allconf, &r.p,
                      &r.joint_weight, &r.x_weight, &r.y_weight}) {
      *v = in.f64();
    }
    // The vector already has its full length, so after this break the later records stay
    // default-made; a caller must look at in.ok() before using any of them.
    if (!in.ok()) break;
  }
  return results;
}

std::string digest_text(const FileDigest& digest) {
  // Sixteen hex digits and the closing NUL. A checksum of 255 over 10 bytes reads
  // "00000000000000ff of 10 bytes".
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest.checksum));
  return std::string(text) + " of " + std::to_string(digest.size) + " bytes";
}

}  // namespace mining
