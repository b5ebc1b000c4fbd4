// A report file replaced whole: written to a temporary file beside its name and renamed over
// it when complete, so that a failed or interrupted run never leaves a report that looks
// whole but is not. Temporaries still open are removed when SIGINT, SIGTERM or SIGHUP ends
// the run. A name that is a symbolic link replaces the file the link leads to; a device,
// FIFO or socket is written in place, as a stream, and never replaced.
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
  // Creates the temporary file "<folder>/.<name>.tmp-XXXXXX" beside name (beside the file a
  // symbolic link leads to), or opens a device, FIFO or socket for writing in place; stream()
  // fails at once when neither can be done.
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
  // written, closed or renamed. A report written in place is closed; false when a write
  // or the close failed. durable: the temporary's bytes reach the disk before the rename
  // (fsync), so that a crash or power loss leaves the old file or the new one whole.
  bool commit(bool durable = false);
  // Removes the temporary without touching name (what was written in place stays).
  void discard();

 private:
  // Closes the temporary's descriptor; false when it was not open or closing failed.
  bool close_descriptor();

  std::string name_;
  std::string target_;  // the file name stands for: name_, or where its links lead
  std::string temporary_;
  DescriptorBuffer buffer_;
  std::ostream out_;
  int descriptor_ = -1;
  int slot_ = -1;  // entry in the registry of open temporaries
  bool open_ = false;
  bool in_place_ = false;  // a device, FIFO or socket, written without a temporary
};

// The file a report name stands for: the name itself, or, when it is a symbolic link, what
// the chain of links ends at (existing or not; a relative link is taken from the link's
// folder). Empty when the chain does not end.
std::string link_target(const std::string& name);

// Installs the SIGINT, SIGTERM and SIGHUP handlers that remove every open temporary report
// and then end the process by the same signal (no temporary is made once one runs), and
// ignores SIGPIPE and SIGXFSZ, so that a closed pipe or the file-size limit is a failed
// write. Safe to call more than once.
void install_report_cleanup();

}  // namespace mining
