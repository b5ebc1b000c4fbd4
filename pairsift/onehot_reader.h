// Reader of a one-hot table: a header line whose columns are items, then one row per
// transaction whose cells say whether it holds each item (0 or 1, false or true), fields
// separated by a separator character (a comma unless told otherwise) with RFC 4180 quoting.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "pairsift/named_input.h"

namespace mining {
struct Table;
}

namespace pairsift {

// Reads the whole table from in, which should stand at the start of the input, into table as
// the numbered reader fills it: a row per line after the header, listing the numbers of the
// items whose cell is 1 or true, ascending; attribute_count the number of items (at least 1).
// A column whose every cell is 0 or false names no item, as no row holds it. Returns the names
// by number (see number_items). Names and cells are trimmed of the blanks around them; cells
// read true and false in any case. Empty lines after the last row are ignored; lines end in
// LF or CR LF; a byte-order mark at the start is skipped.
// Throws InputError naming the file and line (and column where there is one) for a missing
// header, a column without a name, with a control character in its name or named twice, a row
// with another number of fields than the header, an empty line between rows, a cell that is
// not 0, 1, true or false, and a quoted field left open or followed by text; and naming the
// --left file's line for a left item that no row holds. Checks the memory of the rows read as
// settings say, and names the rows read when memory runs out.
std::vector<std::string> parse_onehot(std::istream& in, const std::string& file,
                                      const NamedReadSettings& settings, mining::Table& table);

}  // namespace pairsift
