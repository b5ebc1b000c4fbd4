// Starting threads when the system may refuse some of them (a limit on processes, or an
// address space too full for another stack): the threads that did start carry the work, and
// a run that could start none of its workers ends with one line.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <thread>
#include <vector>

namespace mining {

// Starts body on a thread of its own into thread. Returns false, leaving thread as it was,
// when the system refuses the thread; the reason is then in refusal (when not null).
bool try_start_thread(std::thread& thread, std::function<void()> body,
                      std::string* refusal = nullptr);

// How a group of threads started: how many, and why the next one was refused (empty when
// every one started).
struct ThreadsStarted {
  int started = 0;
  std::string refusal;
};

// Starts up to wanted threads running body(0), body(1), ... in that order, appending them to
// threads, and stops at the first one the system refuses.
ThreadsStarted start_threads(std::vector<std::thread>& threads, int wanted,
                             const std::function<void(int)>& body);

// Says how a group of wanted worker threads started: nothing when all of them did; one line
// on errors when some did ("started 3 of 8 worker threads; going on with 3"); throws
// InputError naming the refusal when none did, which ends the run with that line.
void accept_started_workers(const ThreadsStarted& start, int wanted, std::ostream& errors);

// Address space a new thread reserves for its stack: the default stack size of the threads
// this process starts.
std::int64_t thread_stack_bytes();

// Address space a new thread takes besides what it allocates: its stack, and, when the
// process has a limit on its address space, the malloc arena the thread gets on its first
// allocation (the C library reserves 64 MiB of address space for each; a reservation counts
// against that limit, not against memory).
std::int64_t thread_reserve_bytes();

// While one lives, try_start_thread refuses every thread beyond the first `allowed` it is
// asked for, as a system at its limit of processes would (for tests: a limit that root does
// not obey otherwise). One at a time.
class ThreadStartLimit {
 public:
  explicit ThreadStartLimit(int allowed);
  ~ThreadStartLimit();
  ThreadStartLimit(const ThreadStartLimit&) = delete;
  ThreadStartLimit& operator=(const ThreadStartLimit&) = delete;
};

}  // namespace mining
