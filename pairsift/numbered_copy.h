// The numbered copy of a named input (--write-numbered): the transactions with their item
// numbers, as the numbered reader reads them, and beside them a names file that --names reads,
// so the copy can be kept, compared and run again without the named format.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace mining {
struct Table;
}

namespace pairsift {

// Writes one line per row of table: its numbers, numbers[id] for each id the row lists,
// separated by single spaces (an empty line for a row without any). numbers is ascending, so
// the numbers of a row stay ascending.
void write_numbered_rows(std::ostream& out, const mining::Table& table,
                         const std::vector<int>& numbers);

// Writes the names one per line, line k naming attribute k-1 as --names reads it: the name
// alone, or for a first name that would read as a byte-order mark, "0", a tab and the name.
void write_item_names(std::ostream& out, const std::vector<std::string>& names);

// Writes the numbered copy to file and the names to numbered_names_file(file), each whole (a
// report file: see ReportFile). Returns the names of the files that could not be written.
std::vector<std::string> write_numbered_copy(const std::string& file,
                                             const mining::Table& table,
                                             const std::vector<int>& numbers,
                                             const std::vector<std::string>& names);

}  // namespace pairsift
