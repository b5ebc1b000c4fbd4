// A copy of the lines a run writes to standard error, kept for the HTML report's header.
#pragma once

#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace mining {

// While it lives, everything written to std::cerr still goes on to standard error unchanged
// and at once, and every line is also kept (unless keep is false). Writes from several
// threads are safe. Text that is not to be kept (the progress line, drawn by a thread of its
// own) goes to standard error through bypass(), one write at a time with those to std::cerr,
// and never onto a line of theirs: a line written to std::cerr first blanks the progress
// text drawn on the current line and starts at its column 0, and text to bypass() waits
// while a line written to std::cerr is unfinished.
class StderrLines {
 public:
  explicit StderrLines(bool keep = true);
  // Puts standard error's own buffer back.
  ~StderrLines();
  StderrLines(const StderrLines&) = delete;
  StderrLines& operator=(const StderrLines&) = delete;

  // The lines kept so far, without their line ends, a last unfinished line included.
  std::vector<std::string> lines() const;
  // A buffer to standard error that keeps nothing, its writes taking turns with std::cerr's.
  std::streambuf* bypass() const;

 private:
  class Buffer;
  class Bypass;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<Bypass> bypass_;
};

}  // namespace mining
