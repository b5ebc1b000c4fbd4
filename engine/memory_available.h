// The memory a process may still take: the system's available memory and every limit set on
// the process (address space, data segment, memory control group), whichever is smallest.
#pragma once

#include <cstdint>
#include <string>

namespace mining {

// Bytes this process may still allocate: the smallest of MemAvailable (/proc/meminfo), the
// room left under RLIMIT_AS and RLIMIT_DATA, and the room left under the memory limit of the
// process's control group (v2 memory.max, or v1 memory.limit_in_bytes, minus its usage).
// Returns 0 when none of them can be read (unknown).
std::int64_t memory_available();

// Writes a byte count the way the memory messages give it: "123 MiB" (at least 1 MiB).
std::string format_mebibytes(std::int64_t bytes);

// The product of two byte counts, 0 when either is not positive, the largest int64 instead of
// overflowing.
std::int64_t saturating_times(std::int64_t a, std::int64_t b);

// The sum of two non-negative byte counts, the largest int64 instead of overflowing.
std::int64_t saturating_plus(std::int64_t a, std::int64_t b);

}  // namespace mining
