// The input of a run on a table with a header line.
#include "pairmerge/header_table_input.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "engine/column_lookup.h"
#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "pairmerge/arguments.h"
#include "pairmerge/csv_table_reader.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

using mining::quoted_excerpt;

namespace {

// The attribute that argument position names, or an error naming the argument.
int attribute_named(const std::string& text, int position, const char* role,
                    const std::vector<std::string>& attribute_names,
                    const std::string* weight_name, const std::string& file) {
  const std::string argument = "argument " + std::to_string(position) + " (" + role + "): ";
  const auto same_name = std::find(attribute_names.begin(), attribute_names.end(), text);
  // An exact name match comes before a number: with attributes named "x" and "3", the text "3"
  // gives attribute 1. If two columns share a name, the first one is taken.
  if (same_name != attribute_names.end()) {
    return static_cast<int>(same_name - attribute_names.begin());
  }
  // The weight column is not in attribute_names, so the search above can't find it. Testing it
  // before the number lookup means that with a weight column named "2", the text "2" is refused
  // here and never taken as attribute 2.
  if (weight_name != nullptr && text == *weight_name) {
    throw mining::InputError(argument + quoted_excerpt(text) +
                             " is the weight column (--weight), not an attribute");
  }
  const std::optional<int> numbered = mining::find_column(attribute_names, text);
  if (numbered) return *numbered;
  // A whole number that gets this far matched no attribute, so the message gives the valid range.
  // An empty list has its own wording because size() - 1 is unsigned and would wrap around to a
  // huge number.
  if (mining::whole_number(text)) {
    throw mining::InputError(
        argument + mining::printable_excerpt(text) + " is not an attribute of " + file +
        (attribute_names.empty()
             ? std::string(", which has none")
             : ", which has attributes 0 to " + std::to_string(attribute_names.size() - 1)));
  }
  throw mining::InputError(argument + quoted_excerpt(text) + " is not a column of " + file + "; " +
                           mining::closest_names_phrase(attribute_names, text));
}

}  // namespace

ColumnChoice choose_columns(const Arguments& arguments,
                            const std::vector<std::string>& attribute_names,
                            const std::string* weight_name, const std::string& file) {
  ColumnChoice choice;
  std::vector<int> named_by;  // per attribute: the argument that names it on the right
  // Zero can stand for "not named yet" because the positions stored here start at 6.
  named_by.assign(attribute_names.size(), 0);
  const std::vector<std::string>& right = arguments.right_attribute_texts;
  for (std::size_t i = 0; i < right.size(); ++i) {
    // Positions count from 1 and five arguments come before the right attributes (input file,
    // output file, threshold, result count, n), so the first one is argument 6.
    const int position = 6 + static_cast<int>(i);
    const int a =
        attribute_named(right[i], position, "right attribute", attribute_names, weight_name, file);
    // The test is on the resolved index, not the text, so a column given once by name and once by
    // number is caught too.
    if (named_by[a] != 0) {
      // The right attributes are a set: the partition would put an attribute named twice on
      // both sides.
      const std::string given = mining::whole_number(right[i])
                                    ? mining::printable_excerpt(right[i])
                                    : quoted_excerpt(right[i]);
      throw mining::InputError("argument " + std::to_string(position) +
                               " (right attribute): " + given + " names attribute " +
                               std::to_string(a) + " (" + quoted_excerpt(attribute_names[a]) +
                               "), which argument " + std::to_string(named_by[a]) +
                               " names already");
    }
    named_by[a] = position;
    choice.right.push_back(a);
  }
  // Sorting waits until the loop is done, since the messages above depend on the order in which
  // the arguments were given.
  std::sort(choice.right.begin(), choice.right.end());
  // The count m stands between the two lists. With two right attributes at arguments 6 and 7, m is
  // argument 8 and the first categorical column is argument 9, which is 7 + 2.
  const int first_categorical = 7 + static_cast<int>(right.size());
  const std::vector<std::string>& categorical = arguments.categorical_texts;
  for (std::size_t j = 0; j < categorical.size(); ++j) {
    choice.categorical.push_back(attribute_named(categorical[j],
                                                 first_categorical + static_cast<int>(j),
                                                 "categorical attribute", attribute_names,
                                                 weight_name, file));
  }
  std::sort(choice.categorical.begin(), choice.categorical.end());
  // A categorical column named twice is harmless and is merged, unlike a right attribute.
  // std::unique removes only neighbouring duplicates, so the sort above has to come first.
  choice.categorical.erase(std::unique(choice.categorical.begin(), choice.categorical.end()),
                           choice.categorical.end());
  return choice;
}

mining::AttributeNames read_header_table(MergeProblem& problem, const Arguments& arguments,
                                         const TableInput& input, int workers,
                                         std::ostream& notes, std::istream* text) {
  CsvTableSettings settings;
  settings.separator = input.separator();
  settings.weight_column = input.weight_column;
  settings.missing = input.drop_missing ? MissingValues::drop : MissingValues::refuse;
  ColumnChoice choice;
  // The reader calls this between the header and the first row, so a wrong column name throws out
  // of the read before any row is parsed. It fills choice by reference, so choice holds nothing
  // useful until the read below has returned.
  settings.on_header = [&](const std::vector<std::string>& attribute_names,
                           const std::string* weight_name) {
    choice = choose_columns(arguments, attribute_names, weight_name, problem.input_file);
  };
  CsvTableColumns columns;
  if (text != nullptr) {
    // This overload has no problem to take the memory limit from, so the available memory is
    // passed in explicitly.
    parse_csv_table(*text, problem.input_file, mining::memory_available(), settings,
                    problem.table, columns, workers);
  } else {
    read_csv_table(problem, settings, columns, workers);
  }
  if (columns.dropped_rows > 0) {
    notes << problem.input_file << ": left out " << columns.dropped_rows
          << (columns.dropped_rows == 1 ? " row" : " rows")
          << " with a missing value (--missing=drop)\n";
  }
  problem.attributes.right_attributes = choice.right;
  problem.attributes.right_count = static_cast<int>(choice.right.size());
  // Texts have no order a gap could measure: every column of texts is categorical.
  std::vector<int> categorical = choice.categorical;
  // Which columns hold texts is known only after the rows are read. A text column that was also
  // named as categorical is added a second time, and the added indices follow the named ones, so
  // the list passed on may repeat and be out of order.
  for (const int a : columns.text_attributes()) categorical.push_back(a);
  set_categorical_list(problem, std::move(categorical));
  // The names and categories are moved out last because text_attributes() above still needs
  // columns intact.
  return mining::AttributeNames(std::move(columns.names), std::move(columns.categories));
}

}  // namespace pairmerge
