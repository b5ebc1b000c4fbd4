// An output stream that accepts everything and keeps nothing: the console of a quiet run.
#pragma once

#include <ostream>
#include <streambuf>

namespace mining {

// A stream buffer that takes every character and drops it; it never fails.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// An output stream over a NullBuffer: writes succeed and leave no trace.
class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  NullBuffer buffer_;
};

// Whether out drops everything written to it (its buffer is a NullBuffer), so text made
// only for it need not be made at all.
inline bool discards(const std::ostream& out) {
  return dynamic_cast<const NullBuffer*>(out.rdbuf()) != nullptr;
}

}  // namespace mining
