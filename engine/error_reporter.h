// Where a run's error lines go, and the flag that marks the run as failed.
#pragma once

#include <iosfwd>
#include <string>

namespace mining {

// A view of a run's error stream and failure flag; the run that owns both outlives it.
struct ErrorReporter {
  std::ostream* errors;
  bool* run_failed;

  // Writes line and a line end to the error stream, flushes it and marks the run as failed.
  void fail(const std::string& line) const;
  // Names a report file that could not be created or written, and marks the run as failed.
  void report_write_failure(const std::string& file_name) const;
};

}  // namespace mining
