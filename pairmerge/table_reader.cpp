// Reader of the weighted table.
#include "pairmerge/table_reader.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>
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

int read_count(mining::BlockLines& lines, const std::string& file, int line_number,
               const char* what) {
  std::string_view line;
  if (!lines.next(line)) {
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

bool is_blank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

// The tokens of one row's line: only the blank separates; each token ends at a blank or the
// end of the line, and the next one starts one character after the blank (past the end of
// the line, every token is empty). The line comes from BlockLines: the byte behind it may be
// read and is no digit, point, sign or blank, so scans stop there unchecked.
class RowTokens {
 public:
  explicit RowTokens(std::string_view line)
      : at_(line.data()), end_(line.data() + line.size()) {}

  // The next token read as atof reads it. A token of at most 15 digits with at most one
  // point among them, after an optional minus sign, is read here as c_atof reads it; any
  // other goes to c_atof.
  double value() {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = at_;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    const char* const first_digit = p;
    for (unsigned digit; (digit = static_cast<unsigned char>(*p) - 48u) <= 9; ++p) m = m * 10 + digit;
    int digits = static_cast<int>(p - first_digit);
    int fraction = 0;  // digits after the point
    if (*p == '.') {
      const char* const point = p++;
      for (unsigned digit; (digit = static_cast<unsigned char>(*p) - 48u) <= 9; ++p) {
        m = m * 10 + digit;
      }
      fraction = static_cast<int>(p - point - 1);
      digits += fraction;
    }
    if (digits > 0 && digits <= 15 && (p == end_ || *p == ' ')) {
      end_token(p);
      double v = static_cast<double>(m);
      if (fraction > 0) v /= kPowersOfTen[fraction];
      return negative ? -v : v;
    }
    return mining::c_atof(token());
  }

  // The next token as it stands.
  std::string_view token() {
    const auto* blank = static_cast<const char*>(
        std::memchr(at_, ' ', static_cast<std::size_t>(end_ - at_)));
    const char* const token_end = blank != nullptr ? blank : end_;
    last_ = std::string_view(at_, static_cast<std::size_t>(token_end - at_));
    end_token(token_end);
    return last_;
  }

  // The last token that value() gave to c_atof, or token() or weight() read.
  std::string_view last() const { return last_; }

  // The next token read as a weight: as sscanf's %lld reads it, 0 when it holds no number.
  long long weight(std::string_view& text) {
    const char* p = at_;
    long long w = 0;
    while (p - at_ < 18 && *p >= '0' && *p <= '9') w = w * 10 + (*p++ - '0');
    if (p > at_ && (p == end_ || *p == ' ')) {
      last_ = text = std::string_view(at_, static_cast<std::size_t>(p - at_));
      end_token(p);
      return w;
    }
    text = token();
    return mining::scan_leading_integer(text).value_or(0);
  }

 private:
  // The token ends at token_end, a blank or the end of the line.
  void end_token(const char* token_end) { at_ = token_end == end_ ? end_ : token_end + 1; }

  const char* at_;
  const char* end_;
  std::string_view last_;
};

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
  const std::streamoff start = in.tellg();
  mining::BlockLines lines(in);
  lines.skip_byte_order_mark();  // as some editors and spreadsheets save text
  t.row_count = read_count(lines, file, 1, "row count");
  t.attribute_count = read_count(lines, file, 2, "attribute count");

  // Every row takes at least one byte of the input, so the bytes behind the header bound the
  // rows a header may announce. (A header that ends the input leaves that bound unknown, as
  // a stream at its end tells no place.)
  std::int64_t most_rows = t.row_count;
  std::int64_t bytes_behind = -1;
  if (input_bytes >= 0 && start >= 0 && lines.ended_by_feed()) {
    const std::int64_t header_end = start + lines.taken();
    bytes_behind = std::max<std::int64_t>(input_bytes - header_end, 0);
    most_rows = std::min<std::int64_t>(most_rows, bytes_behind);
  }
  check_memory_need(most_rows, t.attribute_count, workers, file, available_bytes);

  const auto attributes = static_cast<std::size_t>(t.attribute_count);
  t.rows.clear();
  t.weights.clear();
  if (bytes_behind >= 0) {
    // Room for the rows announced, as far as the bytes can hold them: a value of a row takes
    // a byte at least, but for empty tokens.
    const auto rows = static_cast<std::size_t>(most_rows);
    try {
      t.rows.reserve(rows, std::min<std::size_t>(rows * attributes,
                                                 static_cast<std::size_t>(bytes_behind)));
      t.weights.reserve(rows);
    } catch (const std::bad_alloc&) {
      // A header that announces more than memory holds: the rows tell as they arrive.
    }
  }
  std::string_view line;
  long long total = 0;
  for (int r = 0; r < t.row_count; ++r) {
    const long long line_number = r + 3LL;
    if (!lines.next(line)) {
      if (lines.failed()) break;
      throw mining::InputError(file + ": the header announces " + std::to_string(t.row_count) +
                               " rows but the file holds " + std::to_string(r));
    }
    RowTokens tokens(line);
    for (std::size_t a = 0; a < attributes; ++a) {
      const double v = tokens.value();
      if (!std::isfinite(v)) {
        throw mining::InputError(where(file, line_number) + "column " + std::to_string(a + 1) +
                                 ": value \"" + mining::printable_excerpt(tokens.last()) +
                                 "\" is not a finite number");
      }
      t.rows.append(v == 0.0 ? 0.0 : v);  // -0 is read as 0
    }
    t.rows.close_row();
    // Read as atoi would, but without its wrap-around: a weight beyond the 32-bit range
    // would otherwise turn into some other weight.
    std::string_view token;
    const long long wide_weight = tokens.weight(token);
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
    t.weights.push_back(weight);
  }
  long long line_number = t.row_count + 2LL;
  while (!lines.failed() && lines.next(line)) {
    ++line_number;
    if (!is_blank(line)) {
      throw mining::InputError(where(file, line_number) + "more rows than the " +
                               std::to_string(t.row_count) + " the header announces");
    }
  }
  if (lines.failed()) throw mining::InputError(file + ": reading failed");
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
