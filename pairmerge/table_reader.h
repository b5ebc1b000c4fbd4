// Reader of the weighted table: row count, attribute count, then one line per row with the
// attribute values and the row's integer weight, separated by single blanks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace mining {
struct Table;
}

namespace pairmerge {

struct MergeProblem;

// Fills the problem's table (row_count, attribute_count, rows, weights and total_weight) from
// its input_file, after checking the memory need of a search on workers threads against
// the memory available to the process. Throws InputError for a file that cannot be opened
// or is a folder ("Input file cannot be opened "), for a table too large for memory (also
// when memory runs out while the rows are read), and for a malformed table, naming the
// file and line.
void read_table(MergeProblem& problem, int workers = 1);

// Reads a whole weighted table from in into table; file names the input in messages.
// input_bytes is the size of the whole input (-1 when unknown): the rows cannot outnumber
// the bytes behind the header, which bounds the memory estimate. The estimate for workers
// threads is checked against available_bytes (0: unknown, no check) before any row is
// stored, and rows are stored as they arrive. Throws InputError as read_table does.
// With several workers, the rows of a large input (one whose size is known and whose stream
// can go back to the header's end) are read on that many threads, window by window.
struct ParallelReading {
  std::int64_t least_bytes = std::int64_t{4} << 20;  // bytes behind the header, at least
  std::size_t window_bytes = std::size_t{4} << 20;  // read at a time and shared out
};
void parse_table(std::istream& in, const std::string& file, std::int64_t input_bytes,
                 std::int64_t available_bytes, mining::Table& table, int workers = 1,
                 const ParallelReading& parallel = {});

// The total weight must be positive and below 2^53, so that every sum of weights is exact as
// a double. Throws InputError naming the file otherwise.
void check_total_weight(long long total, const std::string& file);

}  // namespace pairmerge
