// Report rewrites written in order, on the calling thread or on a writer thread.
#include "pairmerge/report_writer.h"

#include <utility>

#include "engine/reports.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

ReportWriter::ReportWriter(const MergeProblem& problem, mining::ErrorReporter reporter,
                           bool threaded)
    : problem_(problem), reporter_(reporter), threaded_(threaded) {
  if (threaded_) writer_ = std::thread([this] { write_loop(); });
}

ReportWriter::~ReportWriter() { finish(); }

void ReportWriter::rewrite(const mining::ResultList& list, const std::string& prefix) {
  if (!threaded_) {
    mining::write_reports(list, problem_.output_file, problem_.start_left_index, &prefix,
                          reporter_, &lines_);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (may_skip_ && pending_.size() >= 2) {
    // The front is being written; the last one waiting is replaced, reusing its storage.
    pending_.back().first = list;
    pending_.back().second = prefix;
    ++skipped_;
    return;
  }
  changed_.wait(lock, [this] { return pending_.size() < kPendingRewrites; });
  pending_.emplace_back(list, prefix);
  changed_.notify_all();
}

void ReportWriter::finish() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_ && !writer_.joinable()) return;
    finishing_ = true;
    changed_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
}

void ReportWriter::write_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return finishing_ || !pending_.empty(); });
    if (pending_.empty()) return;  // finishing, and nothing left
    // The front stays queued while it is written, so the queue's bound holds for it too.
    std::pair<mining::ResultList, std::string>& next = pending_.front();
    lock.unlock();
    const bool written = mining::write_reports(next.first, problem_.output_file,
                                               problem_.start_left_index, &next.second, reporter_,
                                               &lines_);
    lock.lock();
    if (!written) failed_ = true;
    may_skip_ = !failed_;
    pending_.pop_front();
    changed_.notify_all();
  }
}

}  // namespace pairmerge
