// Starting threads that the system may refuse: the count started, the line that says so, and
// the end of a run that could start none.
#include "engine/thread_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/input_error.h"

// Runs five thread starts under a cap for each case. A cap of 3 should leave threads 0 to 2
// running and 3 and 4 never started, while 8 and 5 both allow all five.
TEST(ThreadStart, StartsThreadsInOrderUntilTheFirstRefusal) {
  const struct {
    int allowed;  // threads the system starts; -1: no limit
    int started;
  } cases[] = {{-1, 5}, {8, 5}, {5, 5}, {3, 3}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowed);
    std::vector<std::atomic<int>> ran(5);
    std::vector<std::thread> threads;
    mining::ThreadsStarted start;
    {
      // The optional lets the case -1 run with no limit object at all. The block ends the limit
      // before the joins, so it covers the starts alone.
      std::optional<mining::ThreadStartLimit> limit;
      if (c.allowed >= 0) limit.emplace(c.allowed);
      start = mining::start_threads(threads, 5, [&ran](int i) { ran[i] += 1; });
    }
    // Joining comes before the counters are read, and a std::thread destroyed while still joinable
    // would terminate the program.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(start.started, c.started);
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(c.started));
    // The first ones started, each once; the refusal is named exactly when one came.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ran[i].load(), i < c.started ? 1 : 0) << i;
    EXPECT_EQ(start.refusal.empty(), c.started == 5) << start.refusal;
  }
  // The limit ends with its scope.
  std::thread after;
  // The last case had a cap of 0, so a limit that outlived its block would refuse this start.
  EXPECT_TRUE(mining::try_start_thread(after, [] {}));
  after.join();
}

TEST(ThreadStart, ARefusedThreadLeavesTheThreadEmpty) {
  mining::ThreadStartLimit none(0);
  std::thread thread;
  std::string refusal;
  bool ran = false;
  EXPECT_FALSE(mining::try_start_thread(thread, [&ran] { ran = true; }, &refusal));
  EXPECT_FALSE(thread.joinable());
  EXPECT_FALSE(ran);
  // This is the usual Linux text for EAGAIN, the error a thread creation gives when the system has
  // no room.
  EXPECT_EQ(refusal, "Resource temporarily unavailable");
}

TEST(ThreadStart, ShortfallIsOneLineAndNoWorkerAtAllEndsTheRun) {
  const struct {
    int started;
    int wanted;
    const char* line;  // null: InputError
  } cases[] = {
      {8, 8, ""},
      {1, 1, ""},
      {3, 8, "started 3 of 8 worker threads; going on with 3\n"},
      {1, 1024, "started 1 of 1024 worker threads; going on with 1\n"},
      {0, 8, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.started) + " of " + std::to_string(c.wanted));
    std::ostringstream errors;
    // A refusal text is given only when fewer threads started than were wanted, as after a real
    // start.
    const mining::ThreadsStarted start{c.started, c.started < c.wanted ? "no room" : ""};
    if (c.line == nullptr) {
      try {
        mining::accept_started_workers(start, c.wanted, errors);
        ADD_FAILURE() << "no error";
      } catch (const mining::InputError& e) {
        // The 8 can be fixed here because the single case with a null line wants 8 workers.
        EXPECT_STREQ(e.what(), "cannot start any of the 8 worker threads: no room");
      }
    } else {
      mining::accept_started_workers(start, c.wanted, errors);
    }
    // When the call throws, the stream must stay empty: the reason travels in the exception alone.
    EXPECT_EQ(errors.str(), c.line == nullptr ? "" : c.line);
  }
}

TEST(ThreadStart, AThreadReservesAtLeastItsStack) {
  EXPECT_GE(mining::thread_stack_bytes(), 64 * 1024);
  EXPECT_GE(mining::thread_reserve_bytes(), mining::thread_stack_bytes());
}
