// Reader of the weighted table: row count, attribute count, then one line per row with the
// attribute values and the row's integer weight, separated by single blanks.
#pragma once

namespace mining {
struct MiSearch;
}

namespace pairmerge {

// Fills row_count, attribute_count, rows, weights and total_weight from input_file.
// Throws InputError for a file that cannot be opened ("Input file cannot be opened ") and
// for a malformed table, naming the file and line.
void read_table(mining::MiSearch& s);

}  // namespace pairmerge
