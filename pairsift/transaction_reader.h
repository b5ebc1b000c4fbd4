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

// The first token of a transaction file that is not wholly a number (as strtod reads it) and
// reads as something else, leniently: "milk" as 0, "3x" as 3; and how many such tokens the
// file holds.
struct LenientToken {
  std::string text;
  long long line = 0;  // 0 when every token was a number
  int number = 0;      // the attribute number it reads as
  long long count = 0;  // the tokens that are not wholly numbers, this one included
};

// Writes "Reading in file" to the console, then fills row_count, attribute_count (one more
// than the largest attribute number, at least 1) and rows from input_file; a UTF-8
// byte-order mark at the very start of the file is skipped. Each row holds its
// count k in entry 0 and its attribute numbers, ascending and without repeats, in entries
// 1..k. Throws InputError when the file cannot be opened or is a folder ("Input file cannot be
// opened "), when memory runs out while the rows are read (naming the file and the rows
// read), and for an attribute number that is negative, not a number, or too large, naming
// the line. Once the file is read, a token that is not wholly a number (read leniently: "milk"
// as 0, "3x" as 3) is said in one warning line on the error stream, naming the first such
// token, its line and how many there were; in a file whose name says it holds names (.csv,
// .tsv, .basket, .baskets), a first line that is no list of numbers points to --format, in
// the error line or in that warning (every other output stays as it is).
void read_transactions(SiftContext& s);

// Reads all transactions from in into table as read_transactions does (without the console
// line and the warning); file names the input in messages. When lenient is given, it receives
// the first token that is not wholly a number and their count. Throws InputError as read_transactions does.
void parse_transactions(std::istream& in, const std::string& file, mining::Table& table,
                        LenientToken* lenient = nullptr);

// For a file whose name ends in .csv, .tsv, .basket or .baskets (in any case): the options
// that read it as names, as "--format=baskets or --format=onehot"; empty for any other name.
std::string named_format_hint(const std::string& file);

}  // namespace pairsift
