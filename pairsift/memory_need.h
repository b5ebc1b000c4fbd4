// The memory a pairsift run will need, estimated once the transactions are read and their
// attributes indexed, so that a run that cannot fit (a pairwise table of many present left
// times many present right attributes) stops with a message instead of exhausting memory,
// and the search takes no more worker threads than the memory left holds. Attribute numbers that no row lists cost nothing,
// and number_of_result only bounds the result list, which grows as results arrive: its
// growth is held to what the estimate leaves (see result_record_budget).
#pragma once

#include <cstdint>
#include <string>

namespace pairsift {

struct SiftContext;

// Bytes the run will hold at its peak, roughly, on the given number of threads (1: the
// search on the calling thread): the table as read, the value domains and bitsets of the
// present attributes, the pairwise table (the present left and right attributes that share a
// row), the calling thread's search state with the first result records, and with more than
// one thread every worker's stack (address space, however little of it is touched: 8 MiB
// by default on most systems) and search state and the traces waiting for the commit. Needs
// the attributes indexed (index_attributes); throws std::logic_error otherwise.
std::int64_t estimated_memory(const SiftContext& s, int threads = 1);

// Throws InputError when the estimated need of the search on the calling thread alone
// exceeds available_bytes, naming what drives it: the rows as read, the attributes present,
// the pairwise table (present left x present right attributes) or the search state. Does
// nothing when available_bytes is 0 (unknown).
void check_memory_need(const SiftContext& s, std::int64_t available_bytes);

// While a reader of named items stores rows: throws InputError when the rows read so far
// (rows, with listed item numbers in all) and the names met (name_bytes) already need more
// than available_bytes, naming file, the rows read and the need. Does nothing when
// available_bytes is 0 (unknown). Readers call it whenever the rows read have doubled, so a
// file too large stops soon after it outgrows the memory, before the search is estimated.
void check_rows_read(const std::string& file, long long rows, long long listed,
                     std::int64_t name_bytes, std::int64_t available_bytes);

// The threads the search takes: the most, from 1 up to wanted, whose estimated need fits
// available_bytes (all of them when it is 0, unknown; 1 when no more fit). When that is
// fewer than wanted, says so in one line on s.errors ("memory left for 3 of 8 worker
// threads; going on with 3"). Every output is the same on any number of threads.
int threads_to_start(const SiftContext& s, int wanted, std::int64_t available_bytes);

// What the result records may take (ResultList::record_budget) once the rest of the need on
// the given number of threads is set aside from available_bytes: at least the records the
// estimate counts. 0 (no bound) when available_bytes is 0 (unknown).
std::int64_t result_record_budget(const SiftContext& s, std::int64_t available_bytes,
                                  int threads = 1);

}  // namespace pairsift
