// Reading input files line by line.
#include "engine/line_reading.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace mining {

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // getline stops at end of file without a line feed; only a line feed ends a CR LF pair.
  if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool skip_byte_order_mark(std::istream& in) {
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  for (int i = 0; i < 3; ++i) {
    if (in.peek() != static_cast<unsigned char>(kMark[i])) {
      // Put back what matched of the mark: it belongs to the data.
      for (; i > 0; --i) in.unget();
      in.clear(in.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
      return false;
    }
    in.get();
  }
  return true;
}

BlockLines::BlockLines(std::istream& in, std::size_t block_size)
    : in_(in), block_size_(std::max<std::size_t>(block_size, 1)) {}

bool BlockLines::skip_byte_order_mark() {
  while (end_ - begin_ < 3 && refill()) {
  }
  if (end_ - begin_ < 3 || std::memcmp(block_.get() + begin_, "\xEF\xBB\xBF", 3) != 0) {
    return false;
  }
  begin_ += 3;
  scanned_ = 0;
  taken_ += 3;
  return true;
}

bool BlockLines::next_across_blocks(std::string_view& line) {
  for (;;) {
    const char* const start = block_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* feed = static_cast<const char*>(
        scanned_ < available ? std::memchr(start + scanned_, '\n', available - scanned_)
                             : nullptr);
    if (feed != nullptr) {
      std::size_t length = static_cast<std::size_t>(feed - start);
      begin_ += length + 1;
      scanned_ = 0;
      taken_ += static_cast<std::int64_t>(length) + 1;
      ended_by_feed_ = true;
      if (length > 0 && start[length - 1] == '\r') --length;
      line = std::string_view(start, length);
      return true;
    }
    scanned_ = available;
    if (!refill()) {
      // The last line, without a line feed: a carriage return ending it stays in it.
      if (begin_ == end_ || failed_) return false;
      line = std::string_view(block_.get() + begin_, end_ - begin_);
      taken_ += static_cast<std::int64_t>(end_ - begin_);
      ended_by_feed_ = false;
      begin_ = end_;
      scanned_ = 0;
      return true;
    }
  }
}

bool BlockLines::refill() {
  if (ended_) return false;
  if (begin_ > 0) {
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Reading at least as much as the unread rest holds keeps a long line's reads (and the
  // scans for its end) linear in its length.
  const std::size_t wanted = std::max(block_size_, end_);
  // One byte more than the bytes read holds the NUL behind them.
  if (capacity_ - end_ < wanted + 1) {
    const std::size_t capacity = std::max(capacity_ * 2, end_ + wanted + 1);
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (end_ > 0) std::memcpy(grown.get(), block_.get(), end_);
    block_ = std::move(grown);
    capacity_ = capacity;
  }
  in_.read(block_.get() + end_, static_cast<std::streamsize>(wanted));
  const auto got = static_cast<std::size_t>(in_.gcount());
  end_ += got;
  block_[end_] = '\0';
  if (in_.bad()) {
    failed_ = true;
    ended_ = true;
    return false;
  }
  if (got < wanted) ended_ = true;
  return got > 0;
}

}  // namespace mining
