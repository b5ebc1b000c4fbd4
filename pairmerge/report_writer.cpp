// Report rewrites written in order, on the calling thread or on a writer thread.
#include "pairmerge/report_writer.h"

#include <utility>

#include "engine/reports.h"
#include "engine/thread_start.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Copies what a rewrite reads of a list (its count and stored results) into to, reusing the
// storage of the records to holds.
void copy_results(const mining::ResultList& from, mining::ResultList& to) {
  const std::size_t count = static_cast<std::size_t>(from.result_count);
  if (to.results.size() < count) to.results.resize(count);
  for (std::size_t i = 0; i < count; ++i) to.results[i] = from.results[i];
  to.result_count = from.result_count;
  to.number_of_result = from.number_of_result;
}

}  // namespace

ReportWriter::ReportWriter(const MergeProblem& problem, mining::ErrorReporter reporter,
                           bool threaded)
    : problem_(problem), reporter_(reporter), threaded_(threaded) {}

ReportWriter::~ReportWriter() { finish(); }

void ReportWriter::rewrite(const mining::ResultList& list, const std::string& prefix) {
  if (threaded_ && !writer_started_) {
    // Started with the first rewrite, after the workers, so that a system short of threads
    // gives them to the search first.
    threaded_ = mining::try_start_thread(writer_, [this] { write_loop(); });
    writer_started_ = true;
  }
  if (!threaded_) {
    mining::write_reports(list, problem_.output_file, problem_.start_left_index, &prefix,
                          reporter_, &lines_);
    std::lock_guard<std::mutex> lock(mutex_);
    ++written_;
    return;
  }
  pass_on_failures();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pending_ < kPendingRewrites; });
  // The writer reads no slot behind the pending ones, so the copy needs no lock.
  Rewrite& slot = slots_[(first_ + pending_) % kPendingRewrites];
  lock.unlock();
  copy_results(list, slot.list);
  slot.prefix = prefix;
  lock.lock();
  ++pending_;
  changed_.notify_all();
}

void ReportWriter::pass_on_failures() {
  if (!failures_waiting_.load(std::memory_order_acquire)) return;
  std::string lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.swap(failure_lines_);
    failures_waiting_.store(false, std::memory_order_relaxed);
  }
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    reporter_.fail(lines.substr(start, end - start));
    start = end + 1;
  }
}

void ReportWriter::wait_written() {
  if (threaded_) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == 0; });
  }
  pass_on_failures();
}

void ReportWriter::finish() {
  if (threaded_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
  }
  pass_on_failures();
}

std::size_t ReportWriter::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void ReportWriter::write_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return finishing_ || pending_ > 0; });
    if (pending_ == 0) return;  // finishing, and nothing left
    // The slot stays pending while it is written, so the bound on the copies holds for it too.
    const Rewrite& next = slots_[first_];
    lock.unlock();
    writer_errors_.str("");
    const mining::ErrorReporter collect{&writer_errors_, &writer_failed_};
    mining::write_reports(next.list, problem_.output_file, problem_.start_left_index,
                          &next.prefix, collect, &lines_);
    std::string lines = writer_errors_.str();
    lock.lock();
    if (!lines.empty()) {
      failure_lines_ += lines;
      failures_waiting_.store(true, std::memory_order_release);
    }
    first_ = (first_ + 1) % kPendingRewrites;
    --pending_;
    ++written_;
    changed_.notify_all();
  }
}

}  // namespace pairmerge
