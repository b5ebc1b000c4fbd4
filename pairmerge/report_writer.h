// The report rewrites of the pair search, written in the order they were asked for, either
// at once on the calling thread or by a writer thread of their own from copies of the list.
// The writer thread skips a rewrite that a newer one replaces before its turn comes, as long
// as every rewrite so far was put in place: the files then pass through fewer versions but
// end the same. Once a rewrite has failed, every later one is written, so each failure is
// reported as on one thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/error_reporter.h"
#include "engine/reports.h"
#include "engine/result_list.h"

namespace pairmerge {

struct MergeProblem;

// Rewrites held back at most (the one being written included) while they are not replaced,
// so the copies do not pile up behind a slow disk.
inline constexpr std::size_t kPendingRewrites = 4;

class ReportWriter {
 public:
  // threaded: write on a thread of its own; otherwise every rewrite is written inside
  // rewrite(). Failures go to the reporter, in the order of the rewrites.
  ReportWriter(const MergeProblem& problem, mining::ErrorReporter reporter, bool threaded);
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;
  // Calls finish.
  ~ReportWriter();

  // Rewrites the reports with the list as it stands and the prefix (a copy is written later
  // when threaded: it replaces a copy still waiting while rewrites may be skipped, otherwise
  // waits while kPendingRewrites copies are still unwritten).
  void rewrite(const mining::ResultList& list, const std::string& prefix);
  // Returns once every rewrite asked for is written. Later calls do nothing.
  void finish();
  // Rewrites replaced by newer ones before they were written (after finish).
  std::size_t skipped() const { return skipped_; }

 private:
  void write_loop();

  const MergeProblem& problem_;
  mining::ErrorReporter reporter_;
  bool threaded_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<mining::ResultList, std::string>> pending_;
  bool finishing_ = false;
  // Set once a rewrite was put in place whole and cleared by the first one that was not: a
  // waiting rewrite may be replaced only while it is set.
  bool may_skip_ = false;
  bool failed_ = false;
  std::size_t skipped_ = 0;  // rewrites replaced before they were written
  mining::ReportLineCache lines_;  // used by whichever thread writes
  std::thread writer_;
};

}  // namespace pairmerge
