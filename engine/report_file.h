// A report file replaced whole: written to a temporary file beside its name and renamed over
// it when complete, so that a failed or interrupted run never leaves a report that looks
// whole but is not. Temporaries still open are removed when SIGINT, SIGTERM or SIGHUP ends
// the run.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace mining {

// An output buffer over a file descriptor it does not own: large writes go straight to the
// file, a failed write leaves the stream failed.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer();
  // Writes to descriptor from now on (-1: every write fails).
  void attach(int descriptor) { descriptor_ = descriptor; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes everything buffered; false on a failed write.
  bool drain();
  // Writes count bytes of text whole, across partial writes and interruptions.
  bool write_all(const char* text, std::size_t count);

  std::vector<char> buffer_;
  int descriptor_ = -1;
};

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
  std::ostream& stream() { return out_; }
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
  // Closes the temporary's descriptor; false when it was not open or closing failed.
  bool close_descriptor();

  std::string name_;
  std::string temporary_;
  DescriptorBuffer buffer_;
  std::ostream out_;
  int descriptor_ = -1;
  int slot_ = -1;  // entry in the registry of open temporaries
  bool open_ = false;
};

// Installs the SIGINT, SIGTERM and SIGHUP handlers that remove every open temporary report
// and then end the process by the same signal. Safe to call more than once.
void install_report_cleanup();

}  // namespace mining
