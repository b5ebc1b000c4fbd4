// Reader of baskets: one transaction per line, the names of the items present separated by a
// separator character (a comma unless told otherwise), with RFC 4180 quoting.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "pairsift/named_input.h"

namespace mining {
struct Table;
}

namespace pairsift {

// Reads every basket from in, which should stand at the start of the input, into table as
// the numbered reader fills it: rows in file order, each its count and its item numbers,
// ascending; attribute_count the number of items (at least 1). Returns the names by number
// (see number_items). A name is trimmed of the blanks around it (inside quotes too); an
// empty field names nothing, so an empty line is a row without items; a name given twice in
// one line counts once. Lines end in LF or CR LF; a byte-order mark at the start is skipped; a
// quoted name may hold separators, doubled quotes, and blanks before and after its quotes.
// Throws InputError naming the file, line and column for a name with a control character and
// a quoted name left open or followed by text, and naming the --left file's line for a left
// item that no basket holds; checks the memory of the rows read as settings say, and names the
// rows read when memory runs out.
std::vector<std::string> parse_baskets(std::istream& in, const std::string& file,
                                       const NamedReadSettings& settings, mining::Table& table);

}  // namespace pairsift
