// The report rewrites of the pair search, written in the order they were asked for, either
// at once on the calling thread or by a writer thread of their own from copies of the list.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/error_reporter.h"
#include "engine/result_list.h"

namespace pairmerge {

struct MergeProblem;

// Rewrites held back at most, so the copies do not pile up behind a slow disk.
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
  // when threaded; waits while kPendingRewrites copies are still unwritten).
  void rewrite(const mining::ResultList& list, const std::string& prefix);
  // Returns once every rewrite asked for is written. Later calls do nothing.
  void finish();

 private:
  void write_loop();

  const MergeProblem& problem_;
  mining::ErrorReporter reporter_;
  bool threaded_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<mining::ResultList, std::string>> pending_;
  bool finishing_ = false;
  std::thread writer_;
};

}  // namespace pairmerge
