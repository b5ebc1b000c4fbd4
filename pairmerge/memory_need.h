// The memory a pairmerge run will need, estimated from the table's header before the rows
// are read, so that a table too large for this process stops with one line instead of
// exhausting memory part way.
#pragma once

#include <cstdint>
#include <string>

namespace pairmerge {

// Bytes a run on workers threads will hold at its peak, roughly: every cell of the table
// with its value domain, row group and interval state (as if every value were distinct),
// the interval state of each further worker, plus a fixed share per row and per attribute.
std::int64_t estimated_memory(std::int64_t rows, std::int64_t attributes, int workers);

// Throws InputError, naming file, what drives the need (rows x attributes, or the attribute
// count) and the figure, when the estimate exceeds available_bytes; does nothing when
// available_bytes is 0 (unknown).
void check_memory_need(std::int64_t rows, std::int64_t attributes, int workers,
                       const std::string& file, std::int64_t available_bytes);

}  // namespace pairmerge
