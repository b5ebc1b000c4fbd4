// Reader of the weighted table: row count, attribute count, then one line per row with the
// attribute values and the row's integer weight, separated by single blanks.
#pragma once

#include <string>

namespace pairmerge {

struct MergeProblem;

// Fills the problem's table (row_count, attribute_count, rows, weights and total_weight) from
// its input_file.
// Throws InputError for a file that cannot be opened ("Input file cannot be opened ") and
// for a malformed table, naming the file and line.
void read_table(MergeProblem& problem);

// The total weight must be positive and below 2^53, so that every sum of weights is exact as
// a double. Throws InputError naming the file otherwise.
void check_total_weight(long long total, const std::string& file);

}  // namespace pairmerge
