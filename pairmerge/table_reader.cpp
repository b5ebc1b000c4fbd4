// Reader of the weighted table.
#include "pairmerge/table_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "engine/line_reading.h"
#include "engine/memory_available.h"
#include "engine/thread_start.h"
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

// One row's line read as the line-by-line reading reads it: its attributes' values into
// values, its weight into weight. False for a line that reading would report.
bool read_plain_row(std::string_view line, std::size_t attributes, double* values,
                    int& weight) {
  RowTokens tokens(line);
  for (std::size_t a = 0; a < attributes; ++a) {
    const double v = tokens.value();
    if (!std::isfinite(v)) return false;
    values[a] = v == 0.0 ? 0.0 : v;  // -0 is read as 0
  }
  std::string_view token;
  const long long wide_weight = tokens.weight(token);
  if (wide_weight < 0 || wide_weight > INT_MAX) return false;
  weight = static_cast<int>(wide_weight);
  return true;
}

// Reads the lines from in's place on (just behind the header) on up to threads threads: the
// input in windows of whole lines (window bytes at a time), each window cut at line ends into one piece per thread,
// each piece read into its rows' places of t (whose rows and weights start empty). Lines past
// the rows the header announces must be blank. total gets the sum of the weights. False as
// soon as anything is not so (a line reading would report, too few lines, a failed read):
// what t and in hold is then to be read again line by line, which says what is wrong.
bool read_rows_in_parallel(std::istream& in, int threads, std::size_t window, mining::Table& t,
                           long long& total) {
  const auto attributes = static_cast<std::size_t>(t.attribute_count);
  const auto row_count = static_cast<std::int64_t>(t.row_count);
  // Bytes are read over the buffer before they are looked at: it is not filled first.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t kept = 0;      // bytes of an unfinished line carried over from the last window
  std::int64_t lines = 0;    // lines behind the header before the window
  std::vector<std::size_t> piece_start;
  std::vector<std::int64_t> piece_line;
  std::vector<long long> piece_total;
  total = 0;
  for (bool end = false; !end;) {
    // One byte more than is read holds the NUL behind the last line.
    if (capacity < kept + window + 1) {
      const std::size_t grown = std::max(kept + window + 1, capacity * 2);
      std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(grown);
      if (kept > 0) std::memcpy(larger.get(), buffer.get(), kept);
      buffer = std::move(larger);
      capacity = grown;
    }
    in.read(buffer.get() + kept, static_cast<std::streamsize>(window));
    if (in.bad()) return false;
    const std::size_t held = kept + static_cast<std::size_t>(in.gcount());
    end = in.eof();
    std::size_t whole = held;  // bytes of the window's whole lines
    if (!end) {
      const auto* last_feed = static_cast<const char*>(memrchr(buffer.get(), '\n', held));
      if (last_feed == nullptr) {  // a line longer than the window: read on
        kept = held;
        continue;
      }
      whole = static_cast<std::size_t>(last_feed - buffer.get()) + 1;
    } else {
      buffer[held] = '\0';
    }
    // The pieces, cut at line ends, and the line each starts with.
    const char* const data = buffer.get();
    const std::size_t least_piece = std::clamp<std::size_t>(
        window / static_cast<std::size_t>(threads), 1, std::size_t{1} << 16);
    const std::size_t pieces = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(threads), whole / least_piece));
    piece_start.assign(1, 0);
    for (std::size_t k = 1; k < pieces; ++k) {
      const std::size_t from = std::max(piece_start.back(), whole * k / pieces);
      const auto* feed = from < whole
                             ? static_cast<const char*>(std::memchr(data + from, '\n', whole - from))
                             : nullptr;
      piece_start.push_back(feed == nullptr ? whole : static_cast<std::size_t>(feed - data) + 1);
    }
    piece_start.push_back(whole);
    // Runs work(k) for every piece k, on the calling thread and up to one helper per piece
    // past the first (helpers the system refuses leave their pieces to the others).
    const auto on_threads = [pieces](const std::function<void(std::size_t)>& work) {
      std::atomic<std::size_t> next_piece{0};
      const auto take = [&](int) {
        for (std::size_t k = next_piece++; k < pieces; k = next_piece++) work(k);
      };
      std::vector<std::thread> helpers;
      if (pieces > 1) mining::start_threads(helpers, static_cast<int>(pieces) - 1, take);
      take(0);
      for (std::thread& helper : helpers) helper.join();
    };
    // The lines of each piece, then the line each starts with.
    piece_line.assign(pieces + 1, 0);
    on_threads([&](std::size_t k) {
      piece_line[k + 1] = std::count(data + piece_start[k], data + piece_start[k + 1], '\n');
    });
    piece_line[0] = lines;
    for (std::size_t k = 1; k <= pieces; ++k) piece_line[k] += piece_line[k - 1];
    std::int64_t window_lines = piece_line[pieces] - lines;
    if (end && whole > 0 && data[whole - 1] != '\n') ++window_lines;  // the last line, unended
    // The rows of the window get their places first.
    const std::int64_t first_row = std::min(lines, row_count);
    const std::int64_t rows = std::min(lines + window_lines, row_count) - first_row;
    double* const values = t.rows.add_rows(static_cast<std::size_t>(rows), attributes).data();
    t.weights.resize(static_cast<std::size_t>(first_row + rows));
    int* const weights = t.weights.data() + first_row;
    std::atomic<bool> plain{true};
    piece_total.assign(pieces, 0);
    const auto read_piece = [&](std::size_t k) {
      const char* at = data + piece_start[k];
      const char* const stop = data + piece_start[k + 1];
      std::int64_t line = piece_line[k];
      long long sum = 0;
      while (at < stop && plain.load(std::memory_order_relaxed)) {
        const auto* feed = static_cast<const char*>(
            std::memchr(at, '\n', static_cast<std::size_t>(stop - at)));
        std::size_t length = static_cast<std::size_t>((feed == nullptr ? stop : feed) - at);
        const char* const next = feed == nullptr ? stop : feed + 1;
        if (feed != nullptr && length > 0 && at[length - 1] == '\r') --length;
        const std::string_view text(at, length);
        if (line < row_count) {
          const std::size_t row = static_cast<std::size_t>(line - first_row);
          int weight = 0;
          if (!read_plain_row(text, attributes, values + row * attributes, weight)) {
            plain = false;
            break;
          }
          weights[row] = weight;
          sum += weight;
        } else if (!is_blank(text)) {
          plain = false;
          break;
        }
        ++line;
        at = next;
      }
      piece_total[k] = sum;
    };
    on_threads(read_piece);
    if (!plain) return false;
    for (const long long sum : piece_total) total += sum;
    lines += window_lines;
    kept = held - whole;
    std::memmove(buffer.get(), buffer.get() + whole, kept);
  }
  return lines >= row_count;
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
                 std::int64_t available_bytes, mining::Table& t, int workers,
                 const ParallelReading& parallel) {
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
  // A large file's rows are read on the run's threads; a fault anywhere sends the reading
  // back to the header's end, line by line, which names it.
  std::optional<mining::BlockLines> again;
  if (workers > 1 && bytes_behind >= parallel.least_bytes) {
    const std::int64_t header_end = start + lines.taken();
    in.clear();
    in.seekg(header_end);
    long long total = 0;
    if (in && read_rows_in_parallel(in, workers, std::max<std::size_t>(parallel.window_bytes, 1),
                                    t, total)) {
      check_total_weight(total, file);
      t.total_weight = total;
      return;
    }
    t.rows.clear();
    t.weights.clear();
    in.clear();
    in.seekg(header_end);
    again.emplace(in);
  }
  mining::BlockLines& source = again ? *again : lines;
  std::string_view line;
  long long total = 0;
  for (int r = 0; r < t.row_count; ++r) {
    const long long line_number = r + 3LL;
    if (!source.next(line)) {
      if (source.failed()) break;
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
  while (!source.failed() && source.next(line)) {
    ++line_number;
    if (!is_blank(line)) {
      throw mining::InputError(where(file, line_number) + "more rows than the " +
                               std::to_string(t.row_count) + " the header announces");
    }
  }
  if (source.failed()) throw mining::InputError(file + ": reading failed");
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
