// The self-rewriting progress line on standard error.
#include "engine/progress_meter.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

#include "engine/thread_start.h"

namespace mining {

namespace {

// A count or rate in plain digits (no exponent), rounded to a whole number.
std::string whole(double value) {
  char text[64];
  // A double is printed directly, so totals beyond the integer range need no cast that would
  // overflow.
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::string format_duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "?";
  char text[64];
  if (seconds >= 1e9) return "a very long time";
  // Rounding comes before the unit is chosen, so 59.6 becomes 60 and prints as "1m 00s". The 1e9
  // limit above keeps the value within a long long. From an hour on, leftover seconds are dropped:
  // 3725 gives "1h 02m".
  const long long s = std::llround(seconds);
  if (s < 60) {
    std::snprintf(text, sizeof text, "%llds", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lldm %02llds", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lldh %02lldm", s / 3600, (s % 3600) / 60);
  }
  return text;
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressMeter::ProgressMeter(std::ostream& out, std::string unit, std::string extra_unit,
                             TimeLeft time_left)
    : out_(out),
      unit_(std::move(unit)),
      extra_unit_(std::move(extra_unit)),
      time_left_(time_left) {}

ProgressMeter::~ProgressMeter() { finish(); }

void ProgressMeter::set_total(double total) {
  std::lock_guard<std::mutex> lock(mutex_);
  total_ = total;
  // A later call only changes the total; the clock and the thread start once, and not at all after
  // finish.
  if (started_ || finished_) return;
  start_ = std::chrono::steady_clock::now();
  // A thread the system refuses leaves the line undrawn; the run goes on without it.
  started_ = try_start_thread(drawer_, [this] { draw_loop(); });
}

void ProgressMeter::finish() {
  {
    // The lock is released before the join below, because the drawing thread must take it again to
    // leave its wait; holding it here would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    finished_ = true;
    stopping_ = true;
  }
  wake_.notify_all();
  if (drawer_.joinable()) drawer_.join();
  if (started_) draw(true);
}

std::string ProgressMeter::line(double seconds) const {
  const double done = static_cast<double>(done_.load(std::memory_order_relaxed));
  const double extra = static_cast<double>(extra_.load(std::memory_order_relaxed));
  std::string text = unit_ + " " + whole(done) + " of " + whole(total_);
  char share[32];
  // A total of zero counts as complete, which also avoids dividing by zero.
  std::snprintf(share, sizeof share, " (%.1f%%)", total_ > 0 ? 100.0 * done / total_ : 100.0);
  text += share;
  const double counted = extra_unit_.empty() ? done : extra;
  if (!extra_unit_.empty()) text += ", " + extra_unit_ + " " + whole(extra);
  const std::string& rate_unit = extra_unit_.empty() ? unit_ : extra_unit_;
  if (seconds > 0) text += ", " + whole(counted / seconds) + " " + rate_unit + "/s";
  if (done >= total_) {
    text += ", done in " + format_duration(seconds);
  } else if (done > 0 && time_left_ == TimeLeft::kEstimated) {
    // Assumes the rest goes at the pace so far: 25 of 100 done in 10 seconds gives 10 * 75 / 25,
    // about 30s left.
    text += ", about " + format_duration(seconds * (total_ - done) / done) + " left";
  }
  return text;
}

void ProgressMeter::draw(bool last) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string text(1, '\r');
  text += line(seconds);
  const std::size_t width = text.size() - 1;
  // Blanks cover the rest of a longer line drawn before.
  if (width < drawn_width_) text.append(drawn_width_ - width, ' ');
  // The width leaves out the carriage return and the blanks: after a line of 60, one of 52 gets 8
  // blanks and 52 is kept.
  drawn_width_ = width;
  if (last) text += '\n';
  // One write, so that a line written to standard error meanwhile does not split it.
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

void ProgressMeter::draw_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // The wait gives up the mutex while it sleeps and holds it again during draw. The first line
    // appears only after one full interval, so a shorter run shows just the last line from finish.
    if (wake_.wait_for(lock, kProgressRedraw, [this] { return stopping_; })) break;
    draw(false);
  }
}

}  // namespace mining
