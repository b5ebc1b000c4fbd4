// The input of a run on a table with a header line: the table read with the columns its
// arguments name (right attributes and categorical columns, by name or number) resolved
// against the header, and the names and texts that reports show.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/attribute_names.h"

namespace pairmerge {

struct Arguments;
struct MergeProblem;
struct TableInput;

// The attributes that the arguments of a run on a table with a header name.
struct ColumnChoice {
  std::vector<int> right;        // ascending
  std::vector<int> categorical;  // as named, each once, ascending
};

// Resolves the right attributes and the categorical columns of arguments, each a column
// name or an attribute number (a name first: a column named "3" is that column), against
// attribute_names, the columns other than the weight column, whose name is weight_name (null
// without one). file names the table in messages. Throws InputError naming the argument for
// a name that is no column (with the closest names), a number that is no attribute, the
// weight column, and a right attribute named twice.
ColumnChoice choose_columns(const Arguments& arguments,
                            const std::vector<std::string>& attribute_names,
                            const std::string* weight_name, const std::string& file);

// Reads the problem's input_file as a table with a header as input says, with the right
// attributes and categorical columns the arguments name (failing on a wrong name before any
// row is read). Gives the problem its right attributes and its categorical list (the named
// columns and every column of texts), writes to notes how many rows a missing value left out
// (when any was), and returns the attribute names with the texts of the text columns.
// Throws InputError as read_csv_table and choose_columns do. With text, the table is read
// from it (a table held in memory, named input_file in messages) instead of input_file.
mining::AttributeNames read_header_table(MergeProblem& problem, const Arguments& arguments,
                                         const TableInput& input, int workers,
                                         std::ostream& notes, std::istream* text = nullptr);

}  // namespace pairmerge
