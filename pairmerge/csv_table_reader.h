// Reader of a table with a header line of column names, its fields separated by commas (CSV)
// or tabs (TSV) with RFC 4180 quoting: the same table in memory as the weighted-table reader
// yields, with the columns' names and the texts behind the codes of text columns.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace mining {
struct Table;
}

namespace pairmerge {

struct MergeProblem;

// What a row with a missing value (an empty field, "NA", "NaN") does to the read.
enum class MissingValues {
  refuse,  // an error naming its line and column
  drop,    // the row is left out
};

struct CsvTableSettings {
  char separator = ',';
  // The column of the row weights (its name, or its number among all columns from 0); not an
  // attribute. Empty: every row weighs 1.
  std::string weight_column;
  MissingValues missing = MissingValues::refuse;
  // Called with the attribute names (every column but the weight column, in header order)
  // and the weight column's name (null without one) once the header is read and before any
  // row is: the place to resolve column names given elsewhere, and to stop the read by
  // throwing before the rows are read.
  std::function<void(const std::vector<std::string>& attribute_names,
                     const std::string* weight_name)>
      on_header;
};

// What the reader learnt besides the table itself.
struct CsvTableColumns {
  std::vector<std::string> names;  // of each attribute, in header order
  // Of each attribute: for a text column its distinct texts in byte order, text k being the
  // one coded k in the table; empty for a column of numbers.
  std::vector<std::vector<std::string>> categories;
  long long dropped_rows = 0;  // rows left out for a missing value

  // The attributes whose values are texts, ascending.
  std::vector<int> text_attributes() const;
};

// Fills the problem's table (row_count, attribute_count, rows, weights, total_weight) and
// columns from its input_file, checking the memory need of a search on workers threads
// against the memory available to the process as the rows arrive. Throws InputError for a
// file that cannot be opened or is a folder ("Input file cannot be opened "), for a table too
// large for memory, and for a malformed table, naming the file, line and column.
void read_csv_table(MergeProblem& problem, const CsvTableSettings& settings,
                    CsvTableColumns& columns, int workers = 1);

// Reads a whole table from in, which should stand at the start of the input, into table and
// columns; file names the input in messages. A column of numbers only (missing values aside)
// holds the numbers; any other column's texts are coded 0, 1, 2 ... in byte order, a number
// in it taken as its text. When a column holds numbers before its first text, the rows
// before that text are read a second time, from the place where in stood, so in must then be
// able to seek back (an error names the column otherwise). Memory is checked against
// available_bytes (0: unknown, no check) when the header is read and whenever the rows read
// have doubled. Throws InputError as read_csv_table does.
void parse_csv_table(std::istream& in, const std::string& file, std::int64_t available_bytes,
                     const CsvTableSettings& settings, mining::Table& table,
                     CsvTableColumns& columns, int workers = 1);

}  // namespace pairmerge
