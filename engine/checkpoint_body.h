// The pieces both programs' checkpoint bodies hold: lists of attribute numbers, the result
// list, and the text a checkpoint header gives a file's digest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/checkpoint_file.h"
#include "engine/result_list.h"

namespace mining {

// count numbers of list from index from on, after their count.
void put_int_list(ByteWriter& out, const std::vector<int>& list, std::size_t from,
                  std::size_t count);
// What put_int_list wrote.
std::vector<int> get_int_list(ByteReader& in);

// The first result_count records of list: each side's attributes and bounds, then the
// measures, every double to the bit.
void put_results(ByteWriter& out, const ResultList& list);
// What put_results wrote; stops early, with in.ok() cleared, at a body too short for it.
std::vector<ResultRecord> get_results(ByteReader& in);

// "<checksum in hex> of <size> bytes".
std::string digest_text(const FileDigest& digest);

}  // namespace mining
