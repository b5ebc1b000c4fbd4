// The memory a pairmerge run will need: estimated from the table's header before the rows
// are read, so that a table too large for this process stops with one line instead of
// exhausting memory part way; and, once the table is set up, what each further worker thread
// will hold, so that the search starts no more workers than the memory left holds.
#pragma once

#include <cstdint>
#include <string>

namespace pairmerge {

struct MergeProblem;

// Bytes a run on one worker will hold at its peak, roughly: every cell of the table with its
// value domain, row group and interval state (as if every value were distinct), plus a fixed
// share per row and per attribute.
std::int64_t estimated_memory(std::int64_t rows, std::int64_t attributes);

// Throws InputError, naming file, what drives the need (rows x attributes, or the attribute
// count) and the figure, when the estimate exceeds available_bytes; does nothing when
// available_bytes is 0 (unknown). workers is the number of threads asked for: it does not
// change the judgement, since a worker beyond the first holds only what the table as read
// makes it hold, and the search starts only as many as then fit (workers_that_fit).
void check_memory_need(std::int64_t rows, std::int64_t attributes, int workers,
                       const std::string& file, std::int64_t available_bytes);

// Bytes a worker beyond the first holds at most during the search of the set-up problem:
// its interval state over every value, and the state of the largest pair (score terms and
// interval bounds of its values, prefix cells of every row).
std::int64_t worker_memory(const MergeProblem& problem);

// Bytes the search of the set-up problem on workers threads will still take: the state of
// every worker that can get a pair (no more than there are pairs; the calling thread's own
// worker among them), the pair outcomes in flight, and with more than one worker what every
// thread it may start reserves (the workers, the report writer and the progress line's
// drawer: see thread_reserve_bytes).
std::int64_t search_memory(const MergeProblem& problem, int workers);

// The most workers, from 1 up to wanted, whose search memory fits in available_bytes (all of
// them when available_bytes is 0, unknown; 1 when not even that fits, the table as read
// having passed check_memory_need).
int workers_that_fit(const MergeProblem& problem, int wanted, std::int64_t available_bytes);

}  // namespace pairmerge
