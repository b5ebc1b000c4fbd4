// Reader of a table with a header line of column names.
#include "pairmerge/csv_table_reader.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <numeric>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "engine/column_lookup.h"
#include "engine/csv_records.h"
#include "engine/field_values.h"
#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "engine/table.h"
#include "pairmerge/memory_need.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/table_reader.h"

namespace pairmerge {

namespace {

using mining::CsvField;
using mining::FieldKind;
using mining::InputError;
using mining::printable_excerpt;
using mining::quoted_excerpt;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// The distinct texts of one attribute, each coded by the order in which it first came.
class TextCodes {
 public:
  int code(std::string_view text) {
    const auto found = index_.find(text);
    if (found != index_.end()) return found->second;
    const int code = static_cast<int>(by_code_.size());
    const auto added = index_.emplace(std::string(text), code).first;
    by_code_.push_back(&added->first);
    return code;
  }

  // The texts in byte order; rank receives, for each code handed out, its text's place in
  // that order.
  std::vector<std::string> in_byte_order(std::vector<int>& rank) const {
    std::vector<int> order(by_code_.size());
    std::iota(order.begin(), order.end(), 0);
    // std::string compares by char_traits<char>, which orders bytes as unsigned char.
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return *by_code_[a] < *by_code_[b]; });
    rank.assign(order.size(), 0);
    std::vector<std::string> texts;
    texts.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      rank[order[k]] = static_cast<int>(k);
      texts.push_back(*by_code_[order[k]]);
    }
    return texts;
  }

 private:
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> index_;
  std::vector<const std::string*> by_code_;  // into index_, whose nodes stay in place
};

// What the reading has seen of one attribute so far.
struct AttributeState {
  bool numbers = false;  // a number came before the first text
  bool texts = false;
  long long first_text_row = -1;  // the table row of the first text
  TextCodes codes;
};

// The header line: every column's name, and which columns are attributes.
struct Header {
  std::vector<std::string> names;
  int weight = -1;                // the weight column, -1 without one
  std::vector<int> attribute_of;  // per column its attribute, -1 for the weight column
  std::vector<std::string> attribute_names;
  int columns() const { return static_cast<int>(names.size()); }
};

// "file: line L, column C (name): ", the column counted from 1 as a spreadsheet shows it.
std::string at(const std::string& file, long long line, int column, const Header& header) {
  std::string text = file + ": line " + std::to_string(line) + ", column " +
                     std::to_string(column + 1);
  if (!header.names[column].empty()) text += " (" + printable_excerpt(header.names[column]) + ")";
  return text + ": ";
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

Header read_header(mining::CsvRecordReader& reader, std::vector<CsvField>& fields,
                   const std::string& file, const CsvTableSettings& settings) {
  if (!reader.next(fields)) {
    throw InputError(file + ": line 1: no header line of column names (the file is empty)");
  }
  const long long line = reader.line();
  if (fields.size() == 1 && fields[0].text.empty() && !fields[0].quoted) {
    throw InputError(file + ": line " + std::to_string(line) +
                     ": the header line of column names is empty");
  }
  if (reader.field_count() > static_cast<std::size_t>(INT_MAX)) {
    throw InputError(file + ": line " + std::to_string(line) + ": more than " +
                     std::to_string(INT_MAX) + " columns");
  }
  Header header;
  header.names.reserve(fields.size());
  for (std::size_t c = 0; c < fields.size(); ++c) {
    // A name reaches tables and pages as it stands: a control character there (a line end,
    // a tab) would break a row of the --tsv table or fool a terminal.
    for (const char ch : fields[c].text) {
      const auto u = static_cast<unsigned char>(ch);
      if (u < 0x20 || u == 0x7f) {
        throw InputError(file + ": line " + std::to_string(fields[c].line) + ", column " +
                         std::to_string(c + 1) +
                         ": a column name must not hold the control character " +
                         mining::control_character_name(u));
      }
    }
    header.names.emplace_back(fields[c].text);
  }
  std::unordered_map<std::string_view, int> first_of;
  for (int c = 0; c < header.columns(); ++c) {
    const auto [seen, added] = first_of.emplace(header.names[c], c);
    if (!added) {
      throw InputError(file + ": line " + std::to_string(line) + ": columns " +
                       std::to_string(seen->second + 1) + " and " + std::to_string(c + 1) +
                       " are both named " + quoted_excerpt(header.names[c]));
    }
  }
  if (!settings.weight_column.empty()) {
    const std::optional<int> weight = mining::find_column(header.names, settings.weight_column);
    if (!weight) {
      if (mining::whole_number(settings.weight_column)) {
        throw InputError("option --weight: " + settings.weight_column + " is not a column of " +
                         file + ", which has columns 0 to " +
                         std::to_string(header.columns() - 1));
      }
      throw InputError("option --weight: " + quoted_excerpt(settings.weight_column) +
                       " is not a column of " + file + "; " +
                       mining::closest_names_phrase(header.names, settings.weight_column));
    }
    header.weight = *weight;
  }
  header.attribute_of.assign(header.names.size(), -1);
  for (int c = 0; c < header.columns(); ++c) {
    if (c == header.weight) continue;
    header.attribute_of[c] = static_cast<int>(header.attribute_names.size());
    header.attribute_names.push_back(header.names[c]);
  }
  return header;
}

// The rows of the table one at a time, each with the kind and number of every field: empty
// lines after the last row are left out, an empty line before a later row is a row of one
// empty field, and a row with a missing value is refused or dropped as settings say.
class RowSource {
 public:
  RowSource(mining::CsvRecordReader& reader, const std::string& file, const Header& header,
            const CsvTableSettings& settings)
      : reader_(reader), file_(file), header_(header), settings_(settings),
        columns_(static_cast<std::size_t>(header.columns())) {
    kinds.resize(columns_);
    values.assign(columns_, 0.0);
  }

  // Reads the next row that is kept into fields, kinds and values; false at the end.
  bool next(std::vector<CsvField>& fields) {
    for (;;) {
      if (!reader_.next(fields, columns_)) return false;
      const long long line = reader_.line();
      if (is_empty_line(fields)) {
        if (empty_lines_ == 0) first_empty_line_ = line;
        ++empty_lines_;
        continue;
      }
      if (empty_lines_ > 0) settle_empty_lines();
      if (reader_.field_count() != columns_) {
        const std::size_t count = reader_.field_count();
        throw InputError(file_ + ": line " + std::to_string(line) + ": " +
                         std::to_string(count) + (count == 1 ? " field" : " fields") +
                         ", but the header line has " + std::to_string(columns_) + " columns");
      }
      int missing = -1;
      for (std::size_t c = 0; c < columns_; ++c) {
        kinds[c] = mining::read_field(fields[c].text, values[c]);
        if (kinds[c] == FieldKind::missing && missing < 0) missing = static_cast<int>(c);
      }
      if (missing < 0) return true;
      if (settings_.missing == MissingValues::refuse) {
        refuse_missing(fields[missing].line, missing, fields[missing].text);
      }
      ++dropped;
    }
  }

  std::vector<FieldKind> kinds;
  std::vector<double> values;
  long long dropped = 0;

 private:
  // One field, unquoted, of blanks only: nothing was written on the line.
  static bool is_empty_line(const std::vector<CsvField>& fields) {
    if (fields.size() != 1 || fields[0].quoted) return false;
    return std::all_of(fields[0].text.begin(), fields[0].text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
  }

  // Empty lines that a row follows: in a table of one column each is a row with a missing
  // value; in a wider one they are no rows.
  void settle_empty_lines() {
    if (columns_ != 1) {
      throw InputError(file_ + ": line " + std::to_string(first_empty_line_) +
                       ": an empty line between rows, which have " + std::to_string(columns_) +
                       " fields each");
    }
    if (settings_.missing == MissingValues::refuse) refuse_missing(first_empty_line_, 0, "");
    dropped += empty_lines_;
    empty_lines_ = 0;
  }

  [[noreturn]] void refuse_missing(long long line, int column, std::string_view text) const {
    const std::string value = trimmed(text);
    throw InputError(at(file_, line, column, header_) + "missing value " +
                     (value.empty() ? std::string("(an empty field)") : quoted_excerpt(value)) +
                     "; --missing=drop leaves out the rows that have one");
  }

  mining::CsvRecordReader& reader_;
  const std::string& file_;
  const Header& header_;
  const CsvTableSettings& settings_;
  std::size_t columns_;
  long long empty_lines_ = 0;
  long long first_empty_line_ = 0;
};

// The weight of a row from the weight field at line and column: a whole number from 0 to
// 2147483647, as the weights of the weighted table.
int row_weight(FieldKind kind, double value, std::string_view text, const std::string& file,
               long long line, int column, const Header& header) {
  if (kind == FieldKind::number && value >= 0 && value <= INT_MAX &&
      value == static_cast<double>(static_cast<int>(value))) {
    return static_cast<int>(value);
  }
  const std::string where = at(file, line, column, header);
  const std::string written = trimmed(text);
  const std::string shown = printable_excerpt(written);
  if (kind == FieldKind::text) {
    throw InputError(where + "weight " + quoted_excerpt(written) + " is not a number");
  }
  const bool negative = kind == FieldKind::not_finite ? written.front() == '-' : value < 0;
  if (negative) throw InputError(where + "negative weight " + shown);
  if (kind == FieldKind::not_finite || value > INT_MAX) {
    throw InputError(where + "weight " + shown + " is too large (at most 2147483647)");
  }
  throw InputError(where + "weight " + shown + " is not a whole number");
}

// Reads the table's rows again up to row stop, to code as texts the numbers that came before
// the first text of their column.
void code_early_numbers(std::istream& in, std::streampos start, const std::string& file,
                        const Header& header, const CsvTableSettings& settings,
                        std::vector<AttributeState>& states, long long stop,
                        mining::Table& table) {
  in.clear();
  if (std::streamoff(start) < 0 || !in.seekg(start)) {
    int column = 0;
    while (column < header.columns()) {
      const int a = header.attribute_of[column];
      if (a >= 0 && states[a].numbers && states[a].texts) break;
      ++column;
    }
    throw InputError(file + ": column " + std::to_string(column + 1) + " (" +
                     printable_excerpt(header.names[column]) +
                     ") holds numbers and texts; coding its numbers as texts needs a second "
                     "read of the rows, and this input cannot be read twice");
  }
  mining::CsvRecordReader reader(in, settings.separator, file);
  std::vector<CsvField> fields;
  reader.next(fields);  // the header
  RowSource rows(reader, file, header, settings);
  std::vector<int> early;  // the columns to code
  for (int c = 0; c < header.columns(); ++c) {
    const int a = header.attribute_of[c];
    if (a >= 0 && states[a].numbers && states[a].texts) early.push_back(c);
  }
  for (long long r = 0; r < stop; ++r) {
    if (!rows.next(fields)) throw InputError(file + ": the file changed while it was read");
    for (const int c : early) {
      AttributeState& state = states[header.attribute_of[c]];
      if (r < state.first_text_row) {
        table.rows[r][header.attribute_of[c]] = state.codes.code(fields[c].text);
      }
    }
  }
}

}  // namespace

std::vector<int> CsvTableColumns::text_attributes() const {
  std::vector<int> attributes;
  for (std::size_t a = 0; a < categories.size(); ++a) {
    if (!categories[a].empty()) attributes.push_back(static_cast<int>(a));
  }
  return attributes;
}

void read_csv_table(MergeProblem& problem, const CsvTableSettings& settings,
                    CsvTableColumns& columns, int workers) {
  const std::string& file = problem.input_file;
  std::ifstream in(file, std::ios::binary);
  // A folder opens as a stream but cannot be read; it is no input file either.
  std::error_code error;
  if (!in.is_open() || std::filesystem::is_directory(file, error)) {
    throw InputError("Input file cannot be opened ");
  }
  try {
    parse_csv_table(in, file, mining::memory_available(), settings, problem.table, columns,
                    workers);
  } catch (const std::bad_alloc&) {
    // Give the rows back first, so that the message itself finds memory.
    const std::size_t rows = problem.table.rows.size();
    problem.table = mining::Table{};
    columns = CsvTableColumns{};
    throw InputError(file + ": out of memory after reading " + std::to_string(rows) + " rows");
  }
}

void parse_csv_table(std::istream& in, const std::string& file, std::int64_t available_bytes,
                     const CsvTableSettings& settings, mining::Table& t,
                     CsvTableColumns& columns, int workers) {
  const std::streampos start = in.tellg();
  mining::CsvRecordReader reader(in, settings.separator, file);
  std::vector<CsvField> fields;
  const Header header = read_header(reader, fields, file, settings);
  const int attributes = static_cast<int>(header.attribute_names.size());
  if (settings.on_header) {
    settings.on_header(header.attribute_names,
                       header.weight < 0 ? nullptr : &header.names[header.weight]);
  }
  check_memory_need(0, attributes, workers, file, available_bytes);

  t = mining::Table{};
  t.attribute_count = attributes;
  std::vector<AttributeState> states(static_cast<std::size_t>(attributes));
  RowSource rows(reader, file, header, settings);
  long long total = 0;
  while (rows.next(fields)) {
    const auto r = static_cast<long long>(t.rows.size());
    if (r == INT_MAX) {
      throw InputError(file + ": line " + std::to_string(reader.line()) + ": more than " +
                       std::to_string(INT_MAX) + " rows");
    }
    // Rows are stored as they arrive; the memory they will need is checked whenever they
    // have doubled.
    if (((r + 1) & r) == 0) check_memory_need(r + 1, attributes, workers, file, available_bytes);
    // The attributes follow the columns' order, so the row's values are appended as they
    // come.
    int weight = 1;
    for (int c = 0; c < header.columns(); ++c) {
      const FieldKind kind = rows.kinds[c];
      const double value = rows.values[c];
      if (c == header.weight) {
        weight = row_weight(kind, value, fields[c].text, file, fields[c].line, c, header);
        continue;
      }
      const int a = header.attribute_of[c];
      AttributeState& state = states[a];
      if (kind == FieldKind::not_finite) {
        throw InputError(at(file, fields[c].line, c, header) + "value " +
                         quoted_excerpt(trimmed(fields[c].text)) + " is not a finite number");
      }
      if (kind == FieldKind::text && !state.texts) {
        state.texts = true;
        state.first_text_row = r;
      }
      if (state.texts) {
        // A column of texts: every value is coded, a number among them by its text.
        t.rows.append(state.codes.code(fields[c].text));
      } else {
        state.numbers = true;
        t.rows.append(value == 0.0 ? 0.0 : value);  // -0 is read as 0
      }
    }
    total += weight;
    t.rows.close_row();
    t.weights.push_back(weight);
  }
  t.row_count = static_cast<int>(t.rows.size());
  check_memory_need(t.row_count, attributes, workers, file, available_bytes);

  long long stop = 0;
  for (const AttributeState& state : states) {
    if (state.numbers && state.texts) stop = std::max(stop, state.first_text_row);
  }
  if (stop > 0) code_early_numbers(in, start, file, header, settings, states, stop, t);

  columns = CsvTableColumns{};
  columns.names = header.attribute_names;
  columns.categories.resize(static_cast<std::size_t>(attributes));
  columns.dropped_rows = rows.dropped;
  for (int a = 0; a < attributes; ++a) {
    if (!states[a].texts) continue;
    std::vector<int> rank;
    columns.categories[a] = states[a].codes.in_byte_order(rank);
    for (const std::span<double> row : t.rows) row[a] = rank[static_cast<std::size_t>(row[a])];
  }
  if (t.row_count == 0 && rows.dropped > 0) {
    throw InputError(file + ": every row (" + std::to_string(rows.dropped) +
                     ") has a missing value and was left out (--missing=drop); no row is left");
  }
  check_total_weight(total, file);
  t.total_weight = total;
}

}  // namespace pairmerge
