// Reading input files line by line, with Windows line ends taken as line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mining {

// Reads the next line of in into line, without its line end; a carriage return directly
// before the line feed belongs to the line end and is dropped too. Returns false at the end
// of the input (as std::getline does).
bool read_line(std::istream& in, std::string& line);

// Skips a UTF-8 byte-order mark (EF BB BF) at the current place of in, which should be the
// start of a file; anything else is left to be read. True when one was skipped.
bool skip_byte_order_mark(std::istream& in);

// The lines of an input read in large blocks, each handed out as a view into the block: the
// lines and line ends of read_line, without a string or a stream call per line.
class BlockLines {
 public:
  // The size in which the input is read; a line that does not fit grows the block.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Reads from in's current place on.
  explicit BlockLines(std::istream& in, std::size_t block_size = kBlockSize);

  // Skips a UTF-8 byte-order mark at the current place, which should be the start of the
  // input; anything else is left to be read. True when one was skipped.
  bool skip_byte_order_mark();

  // The next line, without its line end (a line feed, with a carriage return directly before
  // it): valid until the next call. False at the end of the input, and when reading failed.
  // The byte behind the line (line.data()[line.size()]) may be read: it is its line feed or
  // carriage return, or a NUL behind the last line, never a digit or a blank, so that a scan
  // of digits or of a token stops there without a bounds check.
  bool next(std::string_view& line) {
    // Most lines lie whole in the block read.
    const char* const start = block_.get() + begin_;
    const std::size_t available = end_ - begin_;
    if (scanned_ == 0 && available > 0) {
      const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
      if (feed != nullptr) {
        std::size_t length = static_cast<std::size_t>(feed - start);
        begin_ += length + 1;
        taken_ += static_cast<std::int64_t>(length) + 1;
        ended_by_feed_ = true;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        return true;
      }
    }
    return next_across_blocks(line);
  }

  // Whether the stream failed while it was read (then next gives no more lines).
  bool failed() const { return failed_; }

  // Bytes taken from the input so far: every line handed out with its line end, and a
  // skipped byte-order mark.
  std::int64_t taken() const { return taken_; }

  // Whether the last line handed out ended with a line feed (and not at the end of the input).
  bool ended_by_feed() const { return ended_by_feed_; }

 private:
  // next, for a line that the bytes read do not hold whole.
  bool next_across_blocks(std::string_view& line);
  // Moves the unread rest of the block to its start and reads more behind it; false when
  // the input has nothing more.
  bool refill();

  std::istream& in_;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;  // not zeroed: only bytes read are looked at
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;    // the first byte not yet taken
  std::size_t scanned_ = 0;  // bytes from begin_ on known to hold no line feed
  std::size_t end_ = 0;      // the end of the bytes read
  bool ended_ = false;
  bool failed_ = false;
  bool ended_by_feed_ = false;
  std::int64_t taken_ = 0;
};

}  // namespace mining
