// Finding a column of a table with a header from what a user wrote for it: its name, or its
// number; and, for a name that is no column, the names that come closest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mining {

// The column that text stands for among names: the first column of exactly that name, else,
// when text is wholly a whole number (leading blanks, an optional sign, digits and nothing
// after), the column of that number counted from 0 when there is one. Nothing otherwise.
std::optional<int> find_column(const std::vector<std::string>& names, std::string_view text);

// text as a whole number, when it is wholly one (as find_column reads numbers), saturated to
// the range of long long.
std::optional<long long> whole_number(std::string_view text);

// Up to count of names closest to text: the fewest single-byte insertions, deletions and
// substitutions, letters compared without case; ties go to the earlier column.
std::vector<std::string> closest_names(const std::vector<std::string>& names,
                                       std::string_view text, std::size_t count = 3);

// The phrase that points a reader from text to the closest names: "the closest column names
// are "a", "b" and "c"", or "the closest column name is "a""; "the table has no columns"
// when names is empty.
std::string closest_names_phrase(const std::vector<std::string>& names, std::string_view text);

}  // namespace mining
