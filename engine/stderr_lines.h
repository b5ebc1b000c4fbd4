// A copy of the lines a run writes to standard error, kept for the HTML report's header.
#pragma once

#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace mining {

// While it lives, everything written to std::cerr still goes on to standard error unchanged
// and at once, and every line is also kept. Writes from several threads are safe. Text that
// is not to be kept (the progress line) goes to standard error through original().
class StderrLines {
 public:
  StderrLines();
  // Puts standard error's own buffer back.
  ~StderrLines();
  StderrLines(const StderrLines&) = delete;
  StderrLines& operator=(const StderrLines&) = delete;

  // The lines kept so far, without their line ends, a last unfinished line included.
  std::vector<std::string> lines() const;
  // Standard error's own buffer, which this copy passes everything on to.
  std::streambuf* original() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace mining
