// A progress line on standard error that rewrites itself: work done of a total, rate and
// (where the units cost about the same) time left, drawn by a thread of its own a few
// times a second.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

namespace mining {

// Time between two drawings of the progress line.
inline constexpr std::chrono::milliseconds kProgressRedraw{250};

// Whether the line tells the time left: estimated from the share of the total done (work
// whose units cost about the same), or not told (units whose cost is unknown ahead, such
// as starting attributes with subtrees of any size).
enum class TimeLeft { kEstimated, kUnknown };

// Work of a run counted in units of a known total (pairs evaluated, starting attributes
// done), optionally with a second count that has no total (sets evaluated). Every member
// may be called from any thread; add and add_extra are a relaxed atomic addition each.
class ProgressMeter {
 public:
  // unit names the counted work ("pairs"); extra_unit names the second count, or is empty
  // when there is none. Nothing is drawn before set_total.
  ProgressMeter(std::ostream& out, std::string unit, std::string extra_unit = "",
                TimeLeft time_left = TimeLeft::kEstimated);
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  // Calls finish.
  ~ProgressMeter();

  // Sets the total (a double, so totals beyond 2^64 are fine) and starts drawing, unless the
  // system refuses the drawing thread: then nothing is drawn.
  void set_total(double total);
  // Counts units of work done.
  void add(long long units) { done_.fetch_add(units, std::memory_order_relaxed); }
  // Counts units of the second count.
  void add_extra(long long units) { extra_.fetch_add(units, std::memory_order_relaxed); }
  // Stops drawing; once drawing has started, draws the line a last time and ends it with a
  // line end. Later calls do nothing.
  void finish();

  // The progress line as it would be drawn after seconds of work (no carriage return).
  std::string line(double seconds) const;

 private:
  void draw(bool last);
  void draw_loop();

  std::ostream& out_;
  std::string unit_;
  std::string extra_unit_;
  TimeLeft time_left_;
  double total_ = 0.0;
  std::atomic<long long> done_{0};
  std::atomic<long long> extra_{0};
  std::chrono::steady_clock::time_point start_;
  std::size_t drawn_width_ = 0;  // length of the last line drawn, to blank its rest

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool started_ = false;
  bool finished_ = false;
  std::thread drawer_;
};

// True when standard error is a terminal.
bool stderr_is_terminal();

// Writes a span of seconds as "12s", "3m 05s" or "2h 03m"; "?" when it is not finite.
std::string format_duration(double seconds);

}  // namespace mining
