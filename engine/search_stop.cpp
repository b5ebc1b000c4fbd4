// Stop requests of a long search: a unit count, a time limit, caught signals.
#include "engine/search_stop.h"

#include <unistd.h>

#include <cstdlib>

namespace mining {

namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The first signal caught (0: none). Lock-free, so the handler may store it.
std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The handlers in place before catching started, put back by the first signal.
struct sigaction previous_actions[3];

void catch_signal(int signal) {
  int none = 0;
  if (caught_signal.compare_exchange_strong(none, signal)) {
    // A second signal ends the process as it would have without the catching.
    for (int k = 0; k < 3; ++k) sigaction(kCaughtSignals[k], &previous_actions[k], nullptr);
  }
}

std::chrono::steady_clock::duration span(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

SearchStop::~SearchStop() { release_signals(); }

bool SearchStop::active() const {
  return settings_.stop_after > 0 || settings_.time_limit > 0.0 ||
         settings_.checkpoint_every > 0.0 || settings_.catch_signals;
}

void SearchStop::start() {
  const Clock::time_point now = Clock::now();
  if (settings_.time_limit > 0.0) deadline_ = now + span(settings_.time_limit);
  if (settings_.checkpoint_every > 0.0) next_checkpoint_ = now + span(settings_.checkpoint_every);
  if (settings_.catch_signals && !catching_) {
    caught_signal.store(0);
    struct sigaction action {};
    action.sa_handler = catch_signal;
    sigemptyset(&action.sa_mask);
    for (int s : kCaughtSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int k = 0; k < 3; ++k) sigaction(kCaughtSignals[k], nullptr, &previous_actions[k]);
    for (int s : kCaughtSignals) sigaction(s, &action, nullptr);
    catching_ = true;
  }
}

StopCheck SearchStop::after_commit() {
  ++committed_;
  if ((catching_ && caught_signal.load(std::memory_order_relaxed) != 0) ||
      requested_.load(std::memory_order_relaxed)) {
    reason_ = StopReason::kSignal;
    return StopCheck::kStop;
  }
  if (settings_.stop_after > 0 && committed_ >= settings_.stop_after) {
    reason_ = StopReason::kStopAfter;
    return StopCheck::kStop;
  }
  if (settings_.time_limit > 0.0 || settings_.checkpoint_every > 0.0) {
    const Clock::time_point now = Clock::now();
    if (settings_.time_limit > 0.0 && now >= deadline_) {
      reason_ = StopReason::kTimeLimit;
      return StopCheck::kStop;
    }
    if (settings_.checkpoint_every > 0.0 && now >= next_checkpoint_) return StopCheck::kCheckpoint;
  }
  return StopCheck::kGoOn;
}

void SearchStop::checkpoint_written() {
  if (settings_.checkpoint_every > 0.0) {
    next_checkpoint_ = Clock::now() + span(settings_.checkpoint_every);
  }
}

bool SearchStop::signal_pending() {
  const bool caught = catching_ && caught_signal.load() != 0;
  if (!caught && !requested_.load()) return false;
  reason_ = StopReason::kSignal;
  return true;
}

int SearchStop::signal_number() const {
  return reason_ == StopReason::kSignal ? caught_signal.load() : 0;
}

void SearchStop::release_signals() {
  if (!catching_) return;
  // A signal caught has already put the earlier handlers back.
  if (caught_signal.load() == 0) {
    for (int k = 0; k < 3; ++k) sigaction(kCaughtSignals[k], &previous_actions[k], nullptr);
  }
  catching_ = false;
}

void SearchStop::end_by_signal() {
  const int signal = caught_signal.load();
  release_signals();
  if (signal != 0) std::raise(signal);
  // The earlier handler returned (the signal was ignored before): end as it would have.
  _exit(128 + signal);
}

}  // namespace mining
