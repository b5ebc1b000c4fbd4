// The memory a pairsift run will need, estimated once the transactions are read, so that a
// run that cannot fit (attribute numbers in the hundreds of millions, or a pairwise table of
// many left times many right attributes) stops with a message instead of exhausting memory.
#pragma once

#include <cstdint>

namespace pairsift {

struct SiftContext;

// Bytes the run will hold at its peak, roughly: the table as read, the value domains of every
// attribute, the pairwise table (left x right), and the result records.
std::int64_t estimated_memory(const SiftContext& s);

// Throws InputError when the estimated need exceeds available_bytes, naming what drives it:
// the largest attribute number and its line (value domains of every attribute), the pairwise
// table (left x right attributes), number_of_result (the result records) or the rows as read.
// Does nothing when available_bytes is 0 (unknown).
void check_memory_need(const SiftContext& s, std::int64_t available_bytes);

}  // namespace pairsift
