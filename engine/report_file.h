// A report file replaced whole: written to a temporary file beside its name and renamed over
// it when complete, so that a failed or interrupted run never leaves a report that looks
// whole but is not. Temporaries still open are removed when SIGINT, SIGTERM or SIGHUP ends
// the run.
#pragma once

#include <fstream>
#include <string>

namespace mining {

class ReportFile {
 public:
  // Creates the temporary file "<folder>/.<name>.tmp-XXXXXX" beside name; stream() fails
  // at once when it cannot be created.
  explicit ReportFile(std::string name);
  // Removes the temporary when the report was not committed.
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // The stream to write the report to. After a failed write it stays failed, so nothing
  // more reaches the file.
  std::ofstream& stream() { return out_; }
  // True while every write so far succeeded.
  bool good() const { return !out_.fail(); }
  const std::string& name() const { return name_; }

  // Closes the temporary and renames it over name. Returns false (and removes the
  // temporary, keeping any previous version of name) when it could not be created,
  // written, closed or renamed.
  bool commit();
  // Removes the temporary without touching name.
  void discard();

 private:
  std::string name_;
  std::string temporary_;
  std::ofstream out_;
  int slot_ = -1;  // entry in the registry of open temporaries
  bool open_ = false;
};

// Installs the SIGINT, SIGTERM and SIGHUP handlers that remove every open temporary report
// and then end the process by the same signal. Safe to call more than once.
void install_report_cleanup();

}  // namespace mining
