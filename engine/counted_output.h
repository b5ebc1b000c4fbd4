// A stream that passes what is written to it on to another stream and counts the bytes: the
// offset of a run's console text, which a checkpoint keeps so that the text of a stopped run
// and of its resumption join into the text of one run.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

namespace mining {

// Buffers up to a chunk, then hands it to the target's buffer; a flush flushes the target.
// A failed hand-over leaves the stream failed.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::ostream& target);
  // Bytes written so far (handed on or still buffered).
  std::uint64_t bytes() const { return passed_ + static_cast<std::uint64_t>(pptr() - pbase()); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();

  std::ostream& target_;
  std::vector<char> buffer_;
  std::uint64_t passed_ = 0;
};

class CountingStream : public std::ostream {
 public:
  explicit CountingStream(std::ostream& target) : std::ostream(&buffer_), buffer_(target) {}
  std::uint64_t bytes() const { return buffer_.bytes(); }

 private:
  CountingBuffer buffer_;
};

}  // namespace mining
