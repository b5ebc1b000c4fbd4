// The input of a run on named items, baskets or a one-hot table: the --left file read and
// held against n, the input read by the reader of its format into the same transactions the
// numbered reader yields, and the item names that name the attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/csv_records.h"
#include "pairsift/item_numbering.h"

namespace pairsift {

struct InputOptions;
struct SiftContext;

// How a reader of named items reads.
struct NamedReadSettings {
  char separator = ',';
  // The left items of --left, numbered first in this order; empty without --left.
  std::vector<LeftItem> left;
  std::string left_file;  // names the --left file in messages
  // Memory is checked against this whenever the rows read have doubled; 0: unknown, no check.
  std::int64_t available_bytes = 0;
  std::size_t block_size = mining::CsvRecordReader::kBlockSize;
};

// The most items a named input may hold: the largest attribute number the numbered reader
// takes is one less.
inline constexpr long long kMostItems = 2147483647LL;

// Reads s.input_file as input says into s.table, as read_transactions does for numbered
// transactions: with --left, reads that file first and checks that n (the left count) is the
// number of its items; then writes "Reading in file" to the console and reads the input.
// Returns the item names by number. Throws InputError for a file that cannot be opened or is
// a folder ("Input file cannot be opened "), for an n that differs from the --left items
// (naming both counts), for a --left file or input the readers refuse, and when memory runs
// out while the rows are read (naming the file and the rows read).
std::vector<std::string> read_named_items(SiftContext& s, const InputOptions& input);

// Checks n (the left count) against the items of a --left file: they must be as many.
// Throws InputError naming argument 10, both counts and the file otherwise.
void check_left_items(int left_count, const std::vector<LeftItem>& left,
                      const std::string& left_file);

}  // namespace pairsift
