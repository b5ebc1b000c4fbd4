// Starting threads that the system may refuse.
#include "engine/thread_start.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ostream>
#include <system_error>
#include <utility>

#include "engine/input_error.h"

namespace mining {

namespace {

// Threads try_start_thread may still start under a ThreadStartLimit; negative: no limit.
std::atomic<int> starts_left{-1};

// Takes one start from the limit; false when none is left.
bool take_start() {
  int left = starts_left.load();
  while (left >= 0) {
    if (left == 0) return false;
    if (starts_left.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

// Stack size of a thread when the library does not say.
constexpr std::int64_t kFallbackStackBytes = std::int64_t{8} << 20;
// Address space the C library reserves for the malloc arena of a thread (64-bit).
constexpr std::int64_t kMallocArenaBytes = std::int64_t{64} << 20;

}  // namespace

bool try_start_thread(std::thread& thread, std::function<void()> body, std::string* refusal) {
  try {
    if (!take_start()) throw std::system_error(EAGAIN, std::generic_category());
    thread = std::thread(std::move(body));
    return true;
  } catch (const std::system_error& error) {
    if (refusal != nullptr) *refusal = error.code().message();
    return false;
  }
}

ThreadsStarted start_threads(std::vector<std::thread>& threads, int wanted,
                             const std::function<void(int)>& body) {
  ThreadsStarted start;
  threads.reserve(threads.size() + static_cast<std::size_t>(std::max(wanted, 0)));
  for (int i = 0; i < wanted; ++i) {
    std::thread thread;
    if (!try_start_thread(thread, [body, i] { body(i); }, &start.refusal)) break;
    threads.push_back(std::move(thread));
    ++start.started;
  }
  return start;
}

void accept_started_workers(const ThreadsStarted& start, int wanted, std::ostream& errors) {
  if (start.started >= wanted) return;
  if (start.started == 0) {
    throw InputError("cannot start any of the " + std::to_string(wanted) +
                     " worker threads: " + start.refusal);
  }
  const std::string started = std::to_string(start.started);
  errors << ("started " + started + " of " + std::to_string(wanted) +
             " worker threads; going on with " + started + "\n");
  errors.flush();
}

std::int64_t thread_stack_bytes() {
  std::int64_t stack = kFallbackStackBytes;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attributes, &size) == 0 && size > 0) {
      stack = static_cast<std::int64_t>(size);
    }
    pthread_attr_destroy(&attributes);
  }
  return stack;
}

std::int64_t thread_reserve_bytes() {
  const std::int64_t stack = thread_stack_bytes();
  rlimit limit{};
  const bool address_space_limited =
      getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  return address_space_limited ? stack + kMallocArenaBytes : stack;
}

ThreadStartLimit::ThreadStartLimit(int allowed) { starts_left.store(std::max(allowed, 0)); }

ThreadStartLimit::~ThreadStartLimit() { starts_left.store(-1); }

}  // namespace mining
