// Reader of the transaction file: one row per line, listing the numbers of the attributes
// present in that row, separated by blanks.
#pragma once

#include <iosfwd>
#include <string>

namespace mining {
struct Table;
}

namespace pairsift {

struct SiftContext;

// Writes "Reading in file" to the console, then fills row_count, attribute_count (one more
// than the largest attribute number, at least 1) and rows from input_file. Each row holds its
// count k in entry 0 and its attribute numbers, ascending and without repeats, in entries
// 1..k. Throws InputError when the file cannot be opened or is a folder ("Input file cannot be
// opened "), when memory runs out while the rows are read (naming the file and the rows
// read), and for an attribute number that is negative, not a number, or too large, naming
// the line.
void read_transactions(SiftContext& s);

// Reads all transactions from in into table as read_transactions does (without the console
// line); file names the input in messages. Throws InputError as read_transactions does.
void parse_transactions(std::istream& in, const std::string& file, mining::Table& table);

}  // namespace pairsift
