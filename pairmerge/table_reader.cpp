// Reader of the weighted table.
#include "pairmerge/table_reader.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "engine/line_reading.h"
#include "engine/memory_available.h"
#include "pairmerge/memory_need.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Totals at or above this lose integer precision as doubles.
constexpr long long kTotalWeightLimit = 1LL << 53;

std::string where(const std::string& file, long long line) {
  return file + ": line " + std::to_string(line) + ": ";
}

// For a first line that is no count in a file whose name says it holds a table with a
// header: the option that reads it.
std::string format_hint(const std::string& file, int line_number) {
  if (line_number != 1 || file.size() < 4) return "";
  std::string ending = file.substr(file.size() - 4);
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending != ".csv" && ending != ".tsv") return "";
  return " (a table with a header line of column names reads with --format=" +
         ending.substr(1) + ")";
}

int read_count(std::istream& in, const std::string& file, int line_number, const char* what) {
  std::string line;
  if (!mining::read_line(in, line)) {
    throw mining::InputError(where(file, line_number) + "missing the " + what);
  }
  const std::optional<long long> value = mining::scan_leading_integer(line);
  if (!value) {
    throw mining::InputError(where(file, line_number) + "the " + what + " is not a number: \"" +
                             mining::printable_excerpt(line) + "\"" +
                             format_hint(file, line_number));
  }
  if (*value < 0) {
    throw mining::InputError(where(file, line_number) + "the " + what + " is negative: " +
                             std::to_string(*value));
  }
  if (*value > INT_MAX) {
    throw mining::InputError(where(file, line_number) + "the " + what + " is too large: " +
                             std::to_string(*value));
  }
  return static_cast<int>(*value);
}

bool is_blank(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace

void read_table(MergeProblem& problem, int workers) {
  const std::string& file = problem.input_file;
  std::ifstream in(file, std::ios::binary);
  // A folder opens as a stream but cannot be read; it is no input file either.
  std::error_code error;
  if (!in.is_open() || std::filesystem::is_directory(file, error)) {
    throw mining::InputError("Input file cannot be opened ");
  }
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  const std::int64_t input_bytes =
      error ? -1 : static_cast<std::int64_t>(std::min<std::uintmax_t>(size, INT64_MAX));
  try {
    parse_table(in, file, input_bytes, mining::memory_available(), problem.table, workers);
  } catch (const std::bad_alloc&) {
    // Give the rows back first, so that the message itself finds memory.
    const std::size_t rows = problem.table.rows.size();
    problem.table = mining::Table{};
    throw mining::InputError(file + ": out of memory after reading " + std::to_string(rows) +
                             " rows");
  }
}

void parse_table(std::istream& in, const std::string& file, std::int64_t input_bytes,
                 std::int64_t available_bytes, mining::Table& t, int workers) {
  mining::skip_byte_order_mark(in);  // as some editors and spreadsheets save text
  t.row_count = read_count(in, file, 1, "row count");
  t.attribute_count = read_count(in, file, 2, "attribute count");

  // Every row takes at least one byte of the input, so the bytes behind the header bound the
  // rows a header may announce.
  std::int64_t most_rows = t.row_count;
  if (input_bytes >= 0) {
    const std::streamoff header_end = in.tellg();
    if (header_end >= 0) {
      most_rows = std::min<std::int64_t>(most_rows, std::max<std::int64_t>(
                                                        input_bytes - header_end, 0));
    }
  }
  check_memory_need(most_rows, t.attribute_count, workers, file, available_bytes);

  t.rows.clear();
  t.weights.clear();
  std::string line;
  long long total = 0;
  for (int r = 0; r < t.row_count; ++r) {
    const long long line_number = r + 3LL;
    if (!mining::read_line(in, line)) {
      if (in.bad()) break;
      throw mining::InputError(file + ": the header announces " + std::to_string(t.row_count) +
                               " rows but the file holds " + std::to_string(r));
    }
    // Only the blank separates; each token ends at a blank or the end of the line, and the
    // next one starts one character after the blank.
    std::size_t p = 0;
    const auto next_token = [&]() {
      const std::size_t start = std::min(p, line.size());
      const std::size_t blank = line.find(' ', start);
      const std::size_t end = blank == std::string::npos ? line.size() : blank;
      p = end + 1;
      return std::string_view(line).substr(start, end - start);
    };
    std::vector<double> values(t.attribute_count);
    for (int a = 0; a < t.attribute_count; ++a) {
      const std::string_view token = next_token();
      const double v = mining::c_atof(token);
      if (!std::isfinite(v)) {
        throw mining::InputError(where(file, line_number) + "column " + std::to_string(a + 1) +
                                 ": value \"" + mining::printable_excerpt(token) +
                                 "\" is not a finite number");
      }
      values[a] = v == 0.0 ? 0.0 : v;  // -0 is read as 0
    }
    const std::string_view token = next_token();
    // Read as atoi would, but without its wrap-around: a weight beyond the 32-bit range
    // would otherwise turn into some other weight.
    const long long wide_weight = mining::scan_leading_integer(token).value_or(0);
    if (wide_weight < 0) {
      throw mining::InputError(where(file, line_number) + "negative weight " +
                               std::to_string(wide_weight));
    }
    if (wide_weight > INT_MAX) {
      throw mining::InputError(where(file, line_number) + "weight " +
                               mining::printable_excerpt(token) + " is too large (at most 2147483647)");
    }
    const int weight = static_cast<int>(wide_weight);
    total += weight;
    t.rows.push_back(std::move(values));
    t.weights.push_back(weight);
  }
  long long line_number = t.row_count + 2LL;
  while (!in.bad() && mining::read_line(in, line)) {
    ++line_number;
    if (!is_blank(line)) {
      throw mining::InputError(where(file, line_number) + "more rows than the " +
                               std::to_string(t.row_count) + " the header announces");
    }
  }
  if (in.bad()) throw mining::InputError(file + ": reading failed");
  check_total_weight(total, file);
  t.total_weight = total;
}

void check_total_weight(long long total, const std::string& file) {
  if (total <= 0) {
    throw mining::InputError(file + ": the total weight of the rows is 0; it must be positive");
  }
  if (total >= kTotalWeightLimit) {
    throw mining::InputError(file + ": the total weight " + std::to_string(total) +
                             " is too large (it must be below 2^53)");
  }
}

}  // namespace pairmerge
