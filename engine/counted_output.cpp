// Counting the bytes of a run's console text on their way to standard output.
#include "engine/counted_output.h"

#include <cstring>

namespace mining {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

}  // namespace

CountingBuffer::CountingBuffer(std::ostream& target) : target_(target), buffer_(kChunk) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool CountingBuffer::drain() {
  const std::streamsize n = pptr() - pbase();
  if (n > 0) {
    target_.write(pbase(), n);
    passed_ += static_cast<std::uint64_t>(n);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  return !target_.fail();
}

CountingBuffer::int_type CountingBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize CountingBuffer::xsputn(const char* text, std::streamsize count) {
  const std::streamsize room = epptr() - pptr();
  if (count <= room) {
    std::memcpy(pptr(), text, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  // Larger than the room left: what is buffered first, then the text straight on.
  if (!drain()) return 0;
  target_.write(text, count);
  if (target_.fail()) return 0;
  passed_ += static_cast<std::uint64_t>(count);
  return count;
}

int CountingBuffer::sync() {
  if (!drain()) return -1;
  target_.flush();
  return target_.fail() ? -1 : 0;
}

}  // namespace mining
