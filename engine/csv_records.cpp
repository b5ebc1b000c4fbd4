// Splitting delimited text into records and fields.
#include "engine/csv_records.h"

#include <algorithm>
#include <cstring>
#include <istream>

#include "engine/input_error.h"

namespace mining {

namespace {

// How much of the text after a closing quote an error line shows.
constexpr std::size_t kStrayTextShown = 20;

}  // namespace

CsvRecordReader::CsvRecordReader(std::istream& in, char separator, std::string file,
                                 std::size_t block_size)
    : in_(in), separator_(separator), file_(std::move(file)),
      block_size_(std::max<std::size_t>(block_size, 1)) {}

bool CsvRecordReader::next(std::vector<CsvField>& fields, std::size_t max_fields) {
  fields.clear();
  max_fields_ = max_fields;
  if (!mark_checked_) {
    // A byte-order mark, as some editors and spreadsheets save one, is no part of the data.
    while (end_ - begin_ < 3 && refill()) {
    }
    if (end_ - begin_ >= 3 && std::memcmp(block_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
      begin_ += 3;
    }
    mark_checked_ = true;
  }
  for (;;) {
    const Step step = scan();
    if (step == Step::done) break;
    if (step == Step::end) return false;
    // The block ends inside the record: read on and scan the record again from its start.
    refill();
  }
  fields.reserve(spans_.size());
  for (const Span& s : spans_) {
    const char* base = s.copied ? copied_.data() : block_.data();
    fields.push_back({std::string_view(base + s.offset, s.length), s.line, s.quoted});
  }
  return true;
}

CsvRecordReader::Step CsvRecordReader::scan() {
  const char* const data = block_.data();
  const char sep = separator_;
  std::size_t p = begin_;
  long long line = next_line_;
  spans_.clear();
  copied_.clear();
  field_count_ = 0;
  if (p == end_) return input_ended_ ? Step::end : Step::more;
  for (;;) {  // one field a round; p is its first byte
    const long long field_line = line;
    ++field_count_;
    const bool keep = field_count_ <= max_fields_;
    if (p == end_) {
      // The input ends right after a separator: the record's last field is empty.
      if (!input_ended_) return Step::more;
      if (keep) spans_.push_back({p, 0, field_line, false, false});
      break;
    }
    if (blanks_around_quotes_ && is_blank(data[p])) {
      // Blanks before an opening quote are no part of the quoted field.
      std::size_t b = p;
      while (b < end_ && is_blank(data[b])) ++b;
      if (b == end_ && !input_ended_) return Step::more;
      if (b < end_ && data[b] == '"') p = b;
    }
    if (data[p] == '"') {
      const std::size_t copy_start = copied_.size();
      std::size_t q = p + 1;
      for (;;) {
        if (q == end_) {
          if (!input_ended_) return Step::more;
          fail(field_line, field_count_,
               "the quoted field that starts here has no closing quote");
        }
        const char c = data[q];
        // A quote or carriage return that ends the block reads as if alone; the next round
        // then meets the block's end, and the record is scanned again with what follows.
        if (c == '"') {
          if (q + 1 < end_ && data[q + 1] == '"') {  // a doubled quote stands for one
            if (keep) copied_ += '"';
            q += 2;
            continue;
          }
          ++q;  // the closing quote
          break;
        }
        if (c == '\r') {
          if (q + 1 < end_ && data[q + 1] == '\n') {  // a Windows line end inside quotes
            if (keep) copied_ += '\n';
            q += 2;
            ++line;
            continue;
          }
        }
        if (c == '\n') ++line;
        if (keep) copied_ += c;
        ++q;
      }
      if (keep) spans_.push_back({copy_start, copied_.size() - copy_start, field_line, true, true});
      if (blanks_around_quotes_) {
        while (q < end_ && is_blank(data[q])) ++q;
      }
      if (q == end_) {
        if (!input_ended_) return Step::more;
        p = q;
        break;
      }
      if (data[q] == sep) {
        p = q + 1;
        continue;
      }
      if (data[q] == '\n') {
        p = q + 1;
        ++line;
        break;
      }
      if (data[q] == '\r') {
        if (q + 1 == end_ && !input_ended_) return Step::more;
        if (q + 1 < end_ && data[q + 1] == '\n') {
          p = q + 2;
          ++line;
          break;
        }
      }
      std::size_t stray_end = q;
      while (stray_end < end_ && stray_end - q < kStrayTextShown && data[stray_end] != sep &&
             data[stray_end] != '\n') {
        ++stray_end;
      }
      // The error line shows the same text wherever the block ends.
      if (stray_end == end_ && !input_ended_) return Step::more;
      fail(line, field_count_,
           "text after the closing quote of a quoted field: \"" +
               printable_excerpt(std::string_view(data + q, stray_end - q)) +
               "\" (a quote inside a quoted field is written twice)");
    }
    std::size_t q = p;
    while (q < end_ && data[q] != sep && data[q] != '\n') ++q;
    if (q == end_ && !input_ended_) return Step::more;
    std::size_t length = q - p;
    if (q == end_) {  // the last record, without a line end
      if (keep) spans_.push_back({p, length, field_line, false, false});
      p = q;
      break;
    }
    if (data[q] == sep) {
      if (keep) spans_.push_back({p, length, field_line, false, false});
      p = q + 1;
      continue;
    }
    // A line feed; a carriage return right before it belongs to the line end.
    if (length > 0 && data[q - 1] == '\r') --length;
    if (keep) spans_.push_back({p, length, field_line, false, false});
    p = q + 1;
    ++line;
    break;
  }
  record_line_ = next_line_;
  next_line_ = line;
  begin_ = p;
  return Step::done;
}

bool CsvRecordReader::refill() {
  if (input_ended_) return false;
  if (begin_ > 0) {
    std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Reading at least as much as the unread rest of the record holds keeps the scans of a
  // long record over again (one after each read) linear in its length.
  const std::size_t wanted = std::max(block_size_, end_);
  if (block_.size() - end_ < wanted) block_.resize(std::max(block_.size() * 2, end_ + wanted));
  in_.read(block_.data() + end_, static_cast<std::streamsize>(wanted));
  const auto got = static_cast<std::size_t>(in_.gcount());
  if (in_.bad()) throw InputError(file_ + ": reading failed");
  end_ += got;
  if (got < wanted) input_ended_ = true;
  return got > 0;
}

void CsvRecordReader::fail(long long line, std::size_t column, const std::string& what) const {
  throw InputError(file_ + ": line " + std::to_string(line) + ", column " +
                   std::to_string(column) + ": " + what);
}

}  // namespace mining
