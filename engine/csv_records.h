// Records and fields of delimited text (comma- or tab-separated) as RFC 4180 lays them out:
// a field may be quoted, and a quoted field may hold separators, doubled quotes and line ends.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace mining {

// One field of a record as read.
struct CsvField {
  // The field's text: a quoted field without its quotes, a doubled quote read as one quote and
  // a carriage return before a line feed dropped (so Windows and Unix line ends inside quotes
  // read alike). Valid until the reader reads the next record.
  std::string_view text;
  long long line = 0;   // the line the field starts on, from 1
  bool quoted = false;  // the field was written in quotes
};

// Splits a stream into records, one a call. A record ends at a line feed outside quotes (a
// carriage return directly before it belongs to the line end) or at the end of the input;
// fields end at the separator. A field that begins with a quote is quoted up to the next
// single quote; a quote elsewhere in an unquoted field is an ordinary character. A lone
// carriage return is an ordinary character. An empty line is a record of one empty field.
// Memory: the longest record, and the reading block.
class CsvRecordReader {
 public:
  // The size in which the input is read; a record that does not fit grows the block.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

  // Reads from in's current place, which should be the start of the input: a UTF-8 byte-order
  // mark there is skipped. separator is ',' or '\t'; file names the input in error messages.
  CsvRecordReader(std::istream& in, char separator, std::string file,
                  std::size_t block_size = kBlockSize);

  // Reads the next record into fields (at most max_fields of its fields; field_count() tells
  // how many it had). Returns false, leaving fields empty, at the end of the input. Throws
  // InputError, naming the file, line and column, for a quoted field without its closing
  // quote or with text between its closing quote and the next separator or line end, and
  // naming the file when the stream fails.
  bool next(std::vector<CsvField>& fields,
            std::size_t max_fields = std::numeric_limits<std::size_t>::max());

  // The number of fields of the last record read, those beyond max_fields included.
  std::size_t field_count() const { return field_count_; }
  // The line the last record read starts on, from 1.
  long long line() const { return record_line_; }

  // Lets blanks (spaces and tabs, unless they separate) stand before a field's opening
  // quote and after its closing quote, as hand-written lists have them: `a, "b, c" ,d` then
  // holds the fields `a`, `b, c` and `d`. Other blanks stay in their field (` x ,y` holds
  // ` x ` and `y`). Off by default, as RFC 4180 has it.
  void allow_blanks_around_quotes(bool allow = true) { blanks_around_quotes_ = allow; }

 private:
  // Where a field's text lies while its record is read: in the block, or, when quotes had to
  // be taken out, in the unquoted copy.
  struct Span {
    std::size_t offset;
    std::size_t length;
    long long line;
    bool quoted;
    bool copied;
  };
  enum class Step { done, more, end };

  // Reads one record from the block into spans_; more: the block ends inside the record.
  Step scan();
  // Makes room and reads another part of the input behind the unread rest of the block;
  // false when the input has nothing more.
  bool refill();
  [[noreturn]] void fail(long long line, std::size_t column, const std::string& what) const;
  // A blank that may stand around a quoted field: a space or a tab that does not separate.
  bool is_blank(char c) const { return (c == ' ' || c == '\t') && c != separator_; }

  std::istream& in_;
  char separator_;
  std::string file_;
  std::size_t block_size_;
  std::vector<char> block_;
  std::size_t begin_ = 0;  // the first byte not yet taken
  std::size_t end_ = 0;    // the end of the bytes read
  bool input_ended_ = false;
  bool mark_checked_ = false;
  bool blanks_around_quotes_ = false;
  long long next_line_ = 1;
  long long record_line_ = 0;
  std::size_t field_count_ = 0;
  std::size_t max_fields_ = 0;
  std::vector<Span> spans_;
  std::string copied_;  // texts of the quoted fields that needed unquoting
};

}  // namespace mining
