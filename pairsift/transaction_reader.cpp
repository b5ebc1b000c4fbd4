// Reader of the transaction file.
#include "pairsift/transaction_reader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_error.h"
#include "engine/line_reading.h"
#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// The largest attribute number whose attribute count (number + 1) still fits an int.
constexpr double kLargestAttribute = INT_MAX - 1.0;

std::string where(const std::string& file, long long line) {
  return file + ": line " + std::to_string(line) + ": ";
}

// Plain decimal tokens up to this many digits are read directly; their value is exactly what
// the conversion below gives.
constexpr int kDirectDigits = 9;

// The error line of a token on line that names no attribute; on the first line of a file
// whose name says it holds names, with the options that read it.
[[noreturn]] void refuse_token(const std::string& file, long long line,
                               std::string_view token, const std::string& what) {
  std::string message = where(file, line) + "attribute number \"" +
                        mining::printable_excerpt(token) + "\" " + what;
  const std::string hint = line == 1 ? named_format_hint(file) : "";
  if (!hint.empty()) message += " (a file of item names reads with " + hint + ")";
  throw mining::InputError(message);
}

// One token converted as atof does, truncated toward zero, and checked; token[length] is a
// terminator. A token that is not wholly a number is noted in lenient (when given and no
// earlier token was).
int attribute_number(const char* token, std::size_t length, const std::string& file,
                     long long line, LenientToken* lenient) {
  int direct = 0;
  int digits = 0;
  while (digits < kDirectDigits && token[digits] >= '0' && token[digits] <= '9') {
    direct = direct * 10 + (token[digits] - '0');
    ++digits;
  }
  if (digits > 0 && token[digits] == '\0') return direct;

  char* end = nullptr;
  const double value = std::trunc(std::strtod(token, &end));
  const std::string_view text(token, std::strlen(token));
  if (std::isnan(value)) refuse_token(file, line, text, "is not a number");
  if (value < 0) refuse_token(file, line, text, "is negative");
  if (value > kLargestAttribute) {
    refuse_token(file, line, text, "is too large (at most " + std::to_string(INT_MAX - 1) + ")");
  }
  if (lenient != nullptr && end != token + length) {
    if (lenient->count++ == 0) {
      lenient->text.assign(token, length);
      lenient->line = line;
      lenient->number = static_cast<int>(value);
    }
  }
  return static_cast<int>(value);
}

}  // namespace

void read_transactions(SiftContext& s) {
  *s.console << "Reading in file\n";
  std::ifstream in(s.input_file, std::ios::binary);
  // A directory opens as a stream but reads as an empty file; it is no input file either.
  std::error_code ignored;
  if (!in.is_open() || std::filesystem::is_directory(s.input_file, ignored)) {
    throw mining::InputError("Input file cannot be opened ");
  }
  LenientToken lenient;
  try {
    parse_transactions(in, s.input_file, s.table, &lenient);
  } catch (const std::bad_alloc&) {
    // Give the rows back first, so that the message itself finds memory.
    const std::size_t rows = s.table.rows.size();
    s.table = mining::Table{};
    throw mining::InputError(s.input_file + ": out of memory after reading " +
                             std::to_string(rows) + " rows");
  }
  // Names read as numbers give attribute 0 (or the number they start with): said once, for
  // the first such token. A file named as one of names was most likely meant for a named
  // format.
  if (lenient.count > 0) {
    const std::string hint = lenient.line == 1 ? named_format_hint(s.input_file) : "";
    std::string warning = where(s.input_file, lenient.line) + "\"" +
                          mining::printable_excerpt(lenient.text) +
                          "\" is not an attribute number and reads as attribute " +
                          std::to_string(lenient.number);
    warning += lenient.count == 1 ? " (the only such token)"
                                  : " (the first of " + std::to_string(lenient.count) +
                                        " such tokens)";
    if (!hint.empty()) warning += "; a file of item names reads with " + hint;
    *s.errors << warning << "\n";
    s.errors->flush();
  }
}

std::string named_format_hint(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return "";
  std::string ending = file.substr(dot);
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == ".basket" || ending == ".baskets") return "--format=baskets";
  if (ending == ".csv") return "--format=baskets or --format=onehot";
  if (ending == ".tsv") return "--format=baskets or --format=onehot, with --separator=tab";
  return "";
}

void parse_transactions(std::istream& in, const std::string& file, mining::Table& t,
                        LenientToken* lenient) {
  t.rows.clear();
  mining::BlockLines lines(in);
  // A byte-order mark, as some editors save text, is no part of the first row.
  lines.skip_byte_order_mark();
  int largest = 0;
  std::string_view line;
  std::vector<int> numbers;
  std::string token;  // a token that is not a few digits, with a terminator behind it
  long long line_number = 0;
  while (lines.next(line)) {
    ++line_number;
    if (line_number > INT_MAX) {
      throw mining::InputError(file + ": more than " + std::to_string(INT_MAX) + " rows");
    }
    // Only the blank separates tokens; every other character, a NUL byte too, belongs to its
    // token (the conversion stops at a NUL, as it stops at any other character that cannot
    // continue a number). Each token is converted on its own, so the conversion never reads
    // into the next one. The byte behind the line is no digit and no blank, so the scans
    // below stop there; a line of n bytes holds at most (n + 1) / 2 tokens.
    if (numbers.size() < line.size() / 2 + 1) numbers.resize(line.size() / 2 + 1);
    int* const first = numbers.data();
    int* out = first;
    const auto* c = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const line_end = c + line.size();
    bool ascending = true;  // strictly: no number to sort, none listed twice
    int previous = -1;
    for (;;) {
      while (*c == ' ') ++c;
      if (c >= line_end) break;
      const unsigned char* const start = c;
      // Most tokens are a few digits: read while finding their end.
      unsigned direct = 0;
      for (unsigned digit; (digit = static_cast<unsigned>(*c) - '0') <= 9; ++c) {
        direct = direct * 10 + digit;
      }
      int number;
      if (c > start && c - start <= kDirectDigits && (c == line_end || *c == ' ')) {
        number = static_cast<int>(direct);
      } else {
        const auto* blank = static_cast<const unsigned char*>(
            std::memchr(start, ' ', static_cast<std::size_t>(line_end - start)));
        c = blank != nullptr ? blank : line_end;
        token.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c - start));
        number = attribute_number(token.c_str(), token.size(), file, line_number, lenient);
      }
      *out++ = number;
      ascending = ascending && number > previous;
      previous = number;
    }
    // A row is a set: numbers listed out of order or more than once name one attribute.
    if (!ascending) {
      std::sort(first, out);
      out = std::unique(first, out);
    }
    const auto count = static_cast<std::size_t>(out - first);
    if (count > 0) largest = std::max(largest, out[-1]);
    t.rows.append(static_cast<double>(count));
    for (const int* number = first; number != out; ++number) t.rows.append(*number);
    t.rows.close_row();
  }
  if (lines.failed()) {
    throw mining::InputError(file + ": reading failed after line " + std::to_string(line_number));
  }
  t.row_count = static_cast<int>(t.rows.size());
  t.attribute_count = largest + 1;
}

}  // namespace pairsift
