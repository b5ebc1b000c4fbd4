// An ordered pipeline: tasks handed out in order, worked on by several threads, and their
// results consumed on the calling thread in the order the tasks were handed out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace mining {

// Runs the pipeline until next() returns nothing:
// - next() hands out the tasks one by one, always under the pipeline's lock, so it may keep
//   plain state (a cursor over the search);
// - work(task, worker) turns a task into a result on one of `threads` workers; worker is
//   the worker's number (0 .. threads - 1), so per-worker state can be kept in a vector;
// - consume(task, result) is called on the calling thread, in the order next() handed the
//   tasks out. It may read or write anything the workers do not touch.
// At most max_in_flight tasks are handed out and not yet taken up by consume (plus the one
// consume is working on), which bounds memory.
// With threads <= 1 no thread is started: next, work (worker 0) and consume run in turn.
// An exception thrown by any of the three stops the pipeline; the first one is rethrown
// here once every worker has stopped.
template <class Task, class Result, class Next, class Work, class Consume>
void run_ordered_pipeline(int threads, std::size_t max_in_flight, Next next, Work work,
                          Consume consume) {
  if (threads <= 1) {
    while (std::optional<Task> task = next()) {
      Result result = work(*task, 0);
      consume(*task, result);
    }
    return;
  }
  if (max_in_flight < 1) max_in_flight = 1;

  struct Slot {
    std::optional<Task> task;
    std::optional<Result> result;
  };
  std::vector<Slot> slots(max_in_flight);
  std::mutex lock;
  std::condition_variable work_ready;    // a slot was freed, or the pipeline stops
  std::condition_variable result_ready;  // a result arrived, or the source ran dry
  std::size_t handed_out = 0;            // tasks taken from next()
  std::size_t consumed = 0;              // tasks consumed
  bool source_done = false;
  bool stopping = false;
  std::exception_ptr failure;

  const auto fail = [&](std::exception_ptr e) {
    // Called with the lock held.
    if (!failure) failure = std::move(e);
    stopping = true;
    work_ready.notify_all();
    result_ready.notify_all();
  };

  const auto worker_loop = [&](int worker) {
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
      work_ready.wait(guard, [&] {
        return stopping || source_done || handed_out - consumed < max_in_flight;
      });
      if (stopping || source_done) return;
      std::optional<Task> task;
      try {
        task = next();
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      if (!task) {
        source_done = true;
        work_ready.notify_all();
        result_ready.notify_all();
        return;
      }
      const std::size_t sequence = handed_out++;
      Slot& slot = slots[sequence % max_in_flight];
      slot.task = std::move(task);
      guard.unlock();
      std::optional<Result> result;
      std::exception_ptr error;
      try {
        result.emplace(work(*slot.task, worker));
      } catch (...) {
        error = std::current_exception();
      }
      guard.lock();
      if (error) {
        fail(error);
        return;
      }
      slot.result = std::move(result);
      if (sequence == consumed) result_ready.notify_all();
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  try {
    for (int w = 0; w < threads; ++w) workers.emplace_back(worker_loop, w);
  } catch (...) {
    std::lock_guard<std::mutex> guard(lock);
    fail(std::current_exception());
  }

  {
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
      Slot& slot = slots[consumed % max_in_flight];
      result_ready.wait(guard, [&] {
        return stopping || slot.result.has_value() || (source_done && consumed == handed_out);
      });
      if (stopping || !slot.result.has_value()) break;
      Task task = std::move(*slot.task);
      Result result = std::move(*slot.result);
      slot.task.reset();
      slot.result.reset();
      ++consumed;
      work_ready.notify_all();
      guard.unlock();
      try {
        consume(task, result);
      } catch (...) {
        guard.lock();
        fail(std::current_exception());
        break;
      }
      guard.lock();
    }
    stopping = true;
    work_ready.notify_all();
  }
  for (std::thread& t : workers) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mining
