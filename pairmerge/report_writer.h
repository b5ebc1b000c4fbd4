// The report rewrites of the pair search, written in the order they were asked for, either
// at once on the calling thread or by a writer thread of their own from copies of the list.
// Every rewrite is written on either path, so the files pass through the same versions, a
// failed rewrite keeps the same earlier version in place, and every failure has its error
// line. The writer thread touches no stream: it hands the error lines of its failures back,
// and the thread that asks for rewrites writes them to the reporter, in the order of the
// rewrites.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/error_reporter.h"
#include "engine/reports.h"
#include "engine/result_list.h"

namespace pairmerge {

struct MergeProblem;

// Rewrites held for the writer thread at most (the one being written included), so the
// copies do not pile up behind a slow disk: a rewrite asked for beyond them waits its turn.
inline constexpr std::size_t kPendingRewrites = 4;

class ReportWriter {
 public:
  // threaded: write on a thread of its own, started by the first rewrite (or on the calling
  // thread after all, inside rewrite(), when the system refuses that thread); otherwise every
  // rewrite is written inside rewrite(). Failures go to the reporter, in the order of the
  // rewrites, always from the thread that calls rewrite, pass_on_failures and finish.
  ReportWriter(const MergeProblem& problem, mining::ErrorReporter reporter, bool threaded);
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;
  // Calls finish.
  ~ReportWriter();

  // Rewrites the reports with the list as it stands and the prefix (when threaded, from a
  // copy written later; waits while kPendingRewrites copies are still unwritten).
  void rewrite(const mining::ResultList& list, const std::string& prefix);
  // Writes the error lines of the rewrites written so far to the reporter.
  void pass_on_failures();
  // Returns once every rewrite asked for so far is written and its failures passed on; the
  // writer goes on taking rewrites.
  void wait_written();
  // Returns once every rewrite asked for is written and its failures passed on. Later calls
  // do nothing.
  void finish();
  // Rewrites written so far.
  std::size_t written() const;
  // True when the rewrites go to a writer thread (up to the first rewrite: when they are
  // meant to).
  bool threaded() const { return threaded_; }

 private:
  struct Rewrite {
    mining::ResultList list;
    std::string prefix;
  };

  void write_loop();

  const MergeProblem& problem_;
  mining::ErrorReporter reporter_;
  bool threaded_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // The rewrites waiting, the one being written first: a ring whose storage is used again.
  std::array<Rewrite, kPendingRewrites> slots_;
  std::size_t first_ = 0;    // slot of the oldest rewrite not yet written
  std::size_t pending_ = 0;  // rewrites not yet written
  bool finishing_ = false;
  std::size_t written_ = 0;
  // The error lines of the writer thread not yet passed on, and whether there are any.
  std::string failure_lines_;
  std::atomic<bool> failures_waiting_{false};
  // Used by the writer thread alone: where write_reports puts its error lines.
  std::ostringstream writer_errors_;
  bool writer_failed_ = false;
  mining::ReportLineCache lines_;  // used by whichever thread writes
  bool writer_started_ = false;    // whether the first rewrite tried to start the writer
  std::thread writer_;
};

}  // namespace pairmerge
