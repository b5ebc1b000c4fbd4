/*
 * Feeds integer tasks through the three callbacks of run_ordered_pipeline and checks what comes
 * out at the end. The hand-out callback numbers the tasks from a cursor, the work callback turns
 * each into a result under a worker number, and the consume callback records the order of arrival.
 * Cursor and order are plain variables without a lock, so the tests rely on the pipeline not
 * running two hand-outs, or two consumes, at the same time. Exceptions from each stage and a
 * shortage of worker threads are covered too.
 */
#include "engine/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/input_error.h"
#include "engine/thread_start.h"

namespace {

// Runs tasks 0..count-1 whose work takes an uneven time; returns the consumed order.
std::vector<int> consumed_order(int threads, std::size_t in_flight, int count,
                                std::atomic<int>* most_in_flight = nullptr) {
  int cursor = 0;
  // Counts tasks handed out but not yet consumed: the hand-out callback raises it and the consume
  // callback lowers it, possibly on different threads, hence the atomic.
  std::atomic<int> open{0};
  std::vector<int> order;
  mining::run_ordered_pipeline<int, int>(
      threads, in_flight,
      [&](int& task) {
        if (cursor == count) return false;
        const int now = ++open;
        if (most_in_flight != nullptr && now > most_in_flight->load()) most_in_flight->store(now);
        task = cursor++;
        return true;
      },
      [](int task, int worker, int& result) {
        EXPECT_GE(worker, 0);
        // The sleep runs from 0 to 600 microseconds and does not grow with the task number: task 6
        // sleeps 600 and task 7 only 50, so with several workers later tasks can finish first and
        // the order has to be restored.
        std::this_thread::sleep_for(std::chrono::microseconds((task * 7919) % 13 * 50));
        result = task * 2;
      },
      [&](int task, int result) {
        EXPECT_EQ(result, task * 2);
        order.push_back(task);
        --open;
      });
  return order;
}

}  // namespace

TEST(OrderedPipeline, ConsumesInHandOutOrderForEveryThreadCount) {
  std::vector<int> expected(200);
  for (int i = 0; i < 200; ++i) expected[i] = i;
  for (int threads : {1, 2, 3, 8}) {
    for (std::size_t in_flight : {std::size_t{1}, std::size_t{4}, std::size_t{64}}) {
      std::atomic<int> most{0};
      EXPECT_EQ(consumed_order(threads, in_flight, 200, &most), expected)
          << threads << " threads, " << in_flight << " in flight";
      // A task counts as in flight until it has been consumed.
      EXPECT_LE(most.load(), std::max(static_cast<int>(in_flight), 1));
    }
  }
  // With no tasks the first hand-out already returns false; the pipeline must still return, with
  // nothing consumed.
  EXPECT_TRUE(consumed_order(4, 8, 0).empty());
}

TEST(OrderedPipeline, AnExceptionStopsThePipelineAndReachesTheCaller) {
  for (int threads : {1, 4}) {
    // Stage 0 throws while handing out, 1 in the work, 2 while consuming.
    for (int failing_stage = 0; failing_stage < 3; ++failing_stage) {
      int cursor = 0;
      int consumed = 0;
      const auto run = [&] {
        mining::run_ordered_pipeline<int, int>(
            threads, 4,
            [&](int& task) {
              if (failing_stage == 0 && cursor == 30) throw std::runtime_error("next");
              if (cursor == 100) return false;
              task = cursor++;
              return true;
            },
            [&](int task, int, int& result) {
              if (failing_stage == 1 && task == 30) throw std::runtime_error("work");
              result = task;
            },
            [&](int task, int) {
              if (failing_stage == 2 && task == 30) throw std::runtime_error("consume");
              ++consumed;
            });
      };
      EXPECT_THROW(run(), std::runtime_error) << threads << " " << failing_stage;
      // Tasks 0 to 29 are the most that can be counted: in stage 0 task 30 is not handed out, in
      // stage 1 it has no result, and in stage 2 the throw comes before the increment.
      EXPECT_LE(consumed, 30);
    }
  }
}

// A system that starts only some of the workers: the pipeline runs on those, in order, and
// says so in one line; one that starts none ends it before any task is taken.
TEST(OrderedPipeline, RunsOnTheWorkersTheSystemStarts) {
  for (const int allowed : {0, 1, 3, 8}) {
    SCOPED_TRACE(allowed);
    mining::ThreadStartLimit limit(allowed);
    std::ostringstream errors;
    int cursor = 0;
    std::vector<int> order;
    // Atomics cannot be copied or moved, so the vector gets its full size here, one zeroed counter
    // for each of the 8 workers asked for.
    std::vector<std::atomic<int>> tasks_of_worker(8);
    const auto run = [&] {
      mining::run_ordered_pipeline<int, int>(
          8, 16,
          [&](int& task) {
            if (cursor == 200) return false;
            task = cursor++;
            return true;
          },
          [&](int task, int worker, int& result) {
            tasks_of_worker[worker] += 1;
            result = task;
          },
          [&](int task, int result) {
            EXPECT_EQ(result, task);
            order.push_back(task);
          },
          errors);
    };
    if (allowed == 0) {
      EXPECT_THROW(run(), mining::InputError);
      EXPECT_EQ(cursor, 0);
      EXPECT_EQ(errors.str(), "");
      continue;
    }
    run();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    // Started workers must be numbered from 0 without gaps: with 3 allowed, workers 3 to 7 must
    // have no task. For 8 the loop is empty.
    for (int w = allowed; w < 8; ++w) EXPECT_EQ(tasks_of_worker[w].load(), 0) << w;
    EXPECT_EQ(errors.str(), allowed == 8 ? ""
                                         : "started " + std::to_string(allowed) +
                                               " of 8 worker threads; going on with " +
                                               std::to_string(allowed) + "\n");
  }
}
