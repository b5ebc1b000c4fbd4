// An ordered pipeline: tasks handed out in order, worked on by several threads, and their
// results consumed on the calling thread in the order the tasks were handed out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/thread_start.h"

namespace mining {

// Runs the pipeline until next() finds no task:
// - next(task) fills in the next task and returns true, or returns false when there is none;
//   it is always called under the pipeline's lock, so it may keep plain state (a cursor
//   over the search);
// - work(task, worker, result) fills in the result of a task on one of `threads` workers;
//   worker is the worker's number (0 .. threads - 1), so per-worker state can be kept in a
//   vector;
// - consume(task, result) is called on the calling thread, in the order next() handed the
//   tasks out. It may read or write anything the workers do not touch.
// Tasks and results live in max_in_flight slots that are used over and over: next and work
// get an object that held an earlier task or result, so what they fill in must not depend
// on what was there (the storage of its containers is what is meant to be reused). At most
// max_in_flight tasks are handed out and not yet consumed, which bounds memory.
// With threads <= 1 no thread is started: next, work (worker 0) and consume run in turn.
// When the system starts only some of the threads, the pipeline runs on those (worker is
// then below their count) and says so in one line on errors; when it starts none, the
// pipeline throws InputError (see accept_started_workers) without calling next.
// An exception thrown by any of the three stops the pipeline; the first one is rethrown
// here once every worker has stopped.
template <class Task, class Result, class Next, class Work, class Consume>
void run_ordered_pipeline(int threads, std::size_t max_in_flight, Next next, Work work,
                          Consume consume, std::ostream& errors = std::cerr) {
  if (threads <= 1) {
    Task task{};
    Result result{};
    while (next(task)) {
      work(task, 0, result);
      consume(task, result);
    }
    return;
  }
  if (max_in_flight < 1) max_in_flight = 1;

  struct Slot {
    Task task{};
    Result result{};
    bool ready = false;  // result filled in, not yet consumed
  };
  std::vector<Slot> slots(max_in_flight);
  std::mutex lock;
  std::condition_variable work_ready;    // a slot was freed, or the pipeline stops
  std::condition_variable result_ready;  // a result arrived, or the source ran dry
  std::size_t handed_out = 0;            // tasks taken from next()
  std::size_t consumed = 0;              // tasks consumed, their slots free again
  int idle_workers = 0;                  // workers waiting for a free slot
  bool consumer_waiting = false;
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
      while (!stopping && !source_done && handed_out - consumed >= max_in_flight) {
        ++idle_workers;
        work_ready.wait(guard);
        --idle_workers;
      }
      if (stopping || source_done) return;
      const std::size_t sequence = handed_out;
      Slot& slot = slots[sequence % max_in_flight];
      bool found = false;
      try {
        found = next(slot.task);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      if (!found) {
        source_done = true;
        work_ready.notify_all();
        result_ready.notify_all();
        return;
      }
      ++handed_out;
      guard.unlock();
      std::exception_ptr error;
      try {
        work(static_cast<const Task&>(slot.task), worker, slot.result);
      } catch (...) {
        error = std::current_exception();
      }
      guard.lock();
      if (error) {
        fail(error);
        return;
      }
      slot.ready = true;
      if (sequence == consumed && consumer_waiting) result_ready.notify_one();
    }
  };

  // Workers the system refuses (a limit on processes or address space) are done without:
  // the others take every task, and errors is told so. None at all stops the pipeline.
  std::vector<std::thread> workers;
  const ThreadsStarted start = start_threads(workers, threads, worker_loop);
  try {
    accept_started_workers(start, threads, errors);
  } catch (...) {
    std::lock_guard<std::mutex> guard(lock);
    fail(std::current_exception());
  }

  {
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
      Slot& slot = slots[consumed % max_in_flight];
      while (!stopping && !slot.ready && !(source_done && consumed == handed_out)) {
        consumer_waiting = true;
        result_ready.wait(guard);
        consumer_waiting = false;
      }
      if (stopping || !slot.ready) break;
      // The slot stays taken while it is consumed, so no worker reuses it meanwhile.
      guard.unlock();
      try {
        consume(static_cast<const Task&>(slot.task), static_cast<const Result&>(slot.result));
      } catch (...) {
        guard.lock();
        fail(std::current_exception());
        break;
      }
      guard.lock();
      slot.ready = false;
      ++consumed;
      if (idle_workers > 0) work_ready.notify_one();
    }
    stopping = true;
    work_ready.notify_all();
  }
  for (std::thread& t : workers) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mining
