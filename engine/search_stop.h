// Requests to stop a long search at its next committed unit (a pair, a starting pair): after
// a number of units, after a span of search time, or when SIGINT, SIGTERM or SIGHUP arrive;
// and the moments a checkpoint of the committed state is due. The search asks after every
// unit it commits, on the thread that commits, so a stop always falls between two units.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>

namespace mining {

// Why a search stopped before its end.
enum class StopReason { kNone, kStopAfter, kTimeLimit, kSignal };

struct StopSettings {
  long long stop_after = 0;       // units committed by this run; 0: no such stop
  double time_limit = 0.0;        // seconds of search time; 0: none
  double checkpoint_every = 0.0;  // seconds between two checkpoints; 0: none
  // SIGINT, SIGTERM and SIGHUP stop the search at its next unit instead of ending the
  // process at once (a second one ends it at once, through the handlers in place before).
  bool catch_signals = false;
};

// What the search does after a committed unit.
enum class StopCheck { kGoOn, kCheckpoint, kStop };

// One per run. Only one may catch signals at a time.
class SearchStop {
 public:
  explicit SearchStop(StopSettings settings = {}) : settings_(settings) {}
  // Calls release_signals.
  ~SearchStop();
  SearchStop(const SearchStop&) = delete;
  SearchStop& operator=(const SearchStop&) = delete;

  // True when any setting can stop the search or ask for a checkpoint.
  bool active() const;
  // Starts the search clock and, when asked for, catches the signals.
  void start();
  // Counts one committed unit and says what is due: a stop (the reason is kept), a
  // checkpoint, or nothing. A caught signal stops at once; stop_after before the time
  // limit; the clock is read only when a time setting needs it.
  StopCheck after_commit();
  // Restarts the interval to the next checkpoint from now.
  void checkpoint_written();
  // A signal that arrived after the search committed its last unit, when no check
  // followed it: it stops the run as well (the reason becomes kSignal).
  bool signal_pending();
  // Restores the handlers in place before start; a signal caught meanwhile stays recorded.
  void release_signals();
  // Asks the search to stop at its next unit as a caught signal would (the reason becomes
  // kSignal): for a caller that watches for an interrupt on a thread of its own. Any thread.
  void request_stop() { requested_.store(true, std::memory_order_relaxed); }

  StopReason reason() const { return reason_; }
  long long committed() const { return committed_; }
  // The signal that stopped the search (0 when none did).
  int signal_number() const;
  // Ends the process by the caught signal through the handlers in place before start (with
  // report cleanup: temporaries removed, then the signal's default action). Call once what
  // must be whole is written.
  [[noreturn]] void end_by_signal();

 private:
  using Clock = std::chrono::steady_clock;
  StopSettings settings_;
  StopReason reason_ = StopReason::kNone;
  long long committed_ = 0;
  Clock::time_point deadline_{};
  Clock::time_point next_checkpoint_{};
  bool catching_ = false;
  std::atomic<bool> requested_{false};
};

}  // namespace mining
