// Error lines that mark a run as failed.
#include "engine/error_reporter.h"

#include <ostream>

namespace mining {

void ErrorReporter::fail(const std::string& line) const {
  // One write, so that the line reaches standard error whole.
  *errors << (line + "\n");
  errors->flush();
  *run_failed = true;
}

void ErrorReporter::report_write_failure(const std::string& file_name) const {
  fail("cannot write report file " + file_name);
}

}  // namespace mining
