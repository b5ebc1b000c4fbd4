// A copy of the lines a run writes to standard error, kept for the HTML report's header.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mining {

// While it lives, everything written to std::cerr still goes on to standard error unchanged
// and at once, and every complete line is also kept; lines that begin with a carriage return
// (the progress line redrawing itself) are not kept. Writes from several threads are safe.
class StderrLines {
 public:
  StderrLines();
  // Puts standard error's own buffer back.
  ~StderrLines();
  StderrLines(const StderrLines&) = delete;
  StderrLines& operator=(const StderrLines&) = delete;

  // The lines kept so far, without their line ends, a last unfinished line included.
  std::vector<std::string> lines() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace mining
