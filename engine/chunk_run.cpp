// Chunks handed out on request, evaluated by threads here and in other processes, committed
// in order.
#include "engine/chunk_run.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/input_error.h"
#include "engine/run_clock.h"
#include "engine/thread_start.h"
#include "engine/transport.h"

namespace mining {

namespace {

using Clock = std::chrono::steady_clock;

// How long a process waits for news before it looks again at its threads' results.
constexpr std::chrono::microseconds kPollWait{200};

// Chunks a process asks for per thread: one evaluated, one waiting.
constexpr int kChunksPerThread = 2;

std::string numbered(std::uint64_t id, const std::string& bytes) {
  std::string out;
  out.reserve(sizeof id + bytes.size());
  ByteWriter(out).put(id);
  out += bytes;
  return out;
}

std::uint64_t number_of(const std::string& bytes) { return ByteReader(bytes).get<std::uint64_t>(); }

// The threads of one process that evaluate the chunks added to it, each chunk on one thread.
class ChunkPool {
 public:
  // Starts the threads; refused ones are said on errors (see accept_started_workers).
  ChunkPool(int threads, ChunkEvaluation evaluate, std::ostream& errors)
      : evaluate_(std::move(evaluate)) {
    const ThreadsStarted start =
        start_threads(threads_, std::max(threads, 1), [this](int worker) { loop(worker); });
    try {
      accept_started_workers(start, std::max(threads, 1), errors);
    } catch (...) {
      stop();
      throw;
    }
  }
  ~ChunkPool() { stop(); }
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  int threads() const { return static_cast<int>(threads_.size()); }

  void add(std::uint64_t id, std::string chunk) {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back({id, std::move(chunk), {}});
    ++held_;
    work_.notify_one();
  }
  // Chunks added and not yet taken back.
  std::size_t held() const {
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
  }
  // Takes a finished chunk's number and result, waiting up to wait for one; rethrows the
  // failure of an evaluation.
  bool take_done(std::uint64_t& id, std::string& result, std::chrono::microseconds wait) {
    std::unique_lock<std::mutex> guard(lock_);
    done_ready_.wait_for(guard, wait, [&] { return failure_ || !done_.empty(); });
    if (failure_) std::rethrow_exception(failure_);
    if (done_.empty()) return false;
    id = done_.front().id;
    result = std::move(done_.front().result);
    done_.pop_front();
    --held_;
    return true;
  }

 private:
  struct Job {
    std::uint64_t id;
    std::string chunk;
    std::string result;
  };

  void loop(int worker) {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
      work_.wait(guard, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      guard.unlock();
      std::exception_ptr error;
      try {
        evaluate_(job.chunk, worker, job.result);
      } catch (...) {
        error = std::current_exception();
      }
      guard.lock();
      if (error) {
        if (!failure_) failure_ = error;
      } else {
        done_.push_back(std::move(job));
      }
      done_ready_.notify_all();
    }
  }

  void stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
      work_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  ChunkEvaluation evaluate_;
  std::vector<std::thread> threads_;
  mutable std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable done_ready_;
  std::deque<Job> waiting_;
  std::deque<Job> done_;
  std::size_t held_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// A chunk handed out and not yet committed.
struct Slot {
  std::uint64_t id = 0;
  std::string chunk;
  std::string result;
  int owner = 0;  // the process that evaluates it
  bool done = false;
};

}  // namespace

void end_workers(Transport& transport) {
  if (transport.workers_ended) return;
  transport.workers_ended = true;
  int answers = 0;
  try {
    for (int r = 1; r < transport.size(); ++r) transport.send(r, kTagEnd, std::string());
    // Every process answers the end once its threads have stopped; what it sent before is
    // taken and dropped, so no message is left in flight when MPI ends.
    const Clock::time_point give_up = Clock::now() + kSilenceLimit;
    Message message;
    while (answers < transport.size() - 1 && Clock::now() < give_up) {
      if (transport.receive(message, kPollWait) && message.tag == kTagEnd) ++answers;
    }
  } catch (const InputError&) {
    // A process has ended already: the run has failed, and nothing is left to wait for.
  }
}

ChunkRunStats lead_chunks(Transport& transport, const std::string& setup, int threads,
                          std::size_t in_flight, const ChunkSource& source) {
  ChunkRunStats stats;
  const int processes = transport.size();
  try {
    for (int r = 1; r < processes; ++r) transport.send(r, kTagSetup, setup);
    ChunkPool pool(threads, source.evaluate, std::cerr);
    const std::size_t local_target =
        static_cast<std::size_t>(pool.threads()) * kChunksPerThread;
    in_flight = std::max<std::size_t>(in_flight, 1);
    std::deque<Slot> window;
    std::uint64_t next_id = 0;
    bool source_done = false;
    std::vector<int> wanted(static_cast<std::size_t>(processes), 0);
    std::vector<int> held(static_cast<std::size_t>(processes), 0);
    std::vector<Clock::time_point> heard(static_cast<std::size_t>(processes), Clock::now());
    int turn = 0;  // the process offered the next chunk first

    const auto finish = [&](std::uint64_t id, std::string&& result) {
      if (window.empty() || id < window.front().id || id - window.front().id >= window.size()) {
        throw InputError("a process of the run sent the result of a chunk it was not given");
      }
      Slot& slot = window[static_cast<std::size_t>(id - window.front().id)];
      if (slot.done) throw InputError("a process of the run sent a chunk's result twice");
      slot.result = std::move(result);
      slot.done = true;
      stats.result_bytes += slot.result.size();
      --held[static_cast<std::size_t>(slot.owner)];
    };
    const auto handle = [&](Message& message) {
      const std::size_t from = static_cast<std::size_t>(message.from);
      heard[from] = Clock::now();
      switch (message.tag) {
        case kTagRequest:
          wanted[from] += ByteReader(message.bytes).get<int>();
          break;
        case kTagResult:
          finish(number_of(message.bytes), message.bytes.substr(sizeof(std::uint64_t)));
          ++wanted[from];
          ++stats.remote_chunks;
          break;
        case kTagFailed:
          throw InputError("process " + std::to_string(message.from) + " of the run: " +
                           message.bytes);
        default:
          break;
      }
    };
    // The process that takes the next chunk: the next other process in turn that asked for
    // one (it waits idle), else this one while its threads want more; -1 when none can.
    const auto taker = [&]() {
      for (int k = 0; k < processes - 1; ++k) {
        const int r = 1 + (turn + k) % (processes - 1);
        if (wanted[static_cast<std::size_t>(r)] > 0) {
          turn = r % (processes - 1);
          return r;
        }
      }
      return pool.held() < local_target ? 0 : -1;
    };

    while (true) {
      std::uint64_t id = 0;
      std::string result;
      while (pool.take_done(id, result, std::chrono::microseconds(0))) {
        finish(id, std::move(result));
      }
      Message message;
      while (processes > 1 && transport.receive(message, std::chrono::microseconds(0))) {
        handle(message);
      }
      while (!window.empty() && window.front().done) {
        const ClockStamp start = clock_now();
        source.commit(window.front().chunk, window.front().result);
        stats.commit_seconds += elapsed_seconds(start, clock_now());
        ++stats.chunks;
        window.pop_front();
        if (source.refills) source_done = false;
        // News between commits, so a failure is seen while a long run of commits goes on.
        if (processes > 1 && transport.receive(message, std::chrono::microseconds(0))) {
          handle(message);
        }
      }
      while (!source_done && window.size() < in_flight) {
        const int r = taker();
        if (r < 0) break;
        Slot slot;
        if (!source.next(slot.chunk)) {
          source_done = true;
          break;
        }
        slot.id = next_id++;
        slot.owner = r;
        ++held[static_cast<std::size_t>(r)];
        if (r == 0) {
          pool.add(slot.id, slot.chunk);
        } else {
          --wanted[static_cast<std::size_t>(r)];
          heard[static_cast<std::size_t>(r)] = Clock::now();
          transport.send(r, kTagChunk, numbered(slot.id, slot.chunk));
        }
        window.push_back(std::move(slot));
      }
      if (source_done && window.empty()) break;
      const Clock::time_point now = Clock::now();
      for (int r = 1; r < processes; ++r) {
        if (held[static_cast<std::size_t>(r)] > 0 &&
            now - heard[static_cast<std::size_t>(r)] > kSilenceLimit) {
          throw InputError("process " + std::to_string(r) + " of the run has not answered for " +
                           std::to_string(kSilenceLimit.count()) + " seconds");
        }
      }
      // Waits for the own threads, or, with other processes, for either.
      if (pool.take_done(id, result, processes > 1 ? std::chrono::microseconds(0) : kPollWait)) {
        finish(id, std::move(result));
      } else if (processes > 1 && transport.receive(message, kPollWait)) {
        handle(message);
      }
    }
  } catch (...) {
    end_workers(transport);
    throw;
  }
  end_workers(transport);
  return stats;
}

void serve_chunks(Transport& transport,
                  const std::function<ChunkWorker(const std::string& setup)>& set_up) {
  Message message;
  const auto answer_end = [&] { transport.send(0, kTagEnd, std::string()); };
  // The setup, or the end of a run that failed before its search.
  while (!transport.receive(message, std::chrono::milliseconds(100))) {
  }
  if (message.tag != kTagSetup) return answer_end();
  const auto wait_for_end = [&] {
    while (!transport.receive(message, std::chrono::milliseconds(100)) ||
           message.tag != kTagEnd) {
    }
    answer_end();
  };
  Clock::time_point last_sent = Clock::now();
  const auto send = [&](int tag, const std::string& bytes) {
    transport.send(0, tag, bytes);
    last_sent = Clock::now();
  };
  try {
    const ChunkWorker worker = set_up(message.bytes);
    message.bytes.clear();
    std::ostringstream unsaid;  // only the leader writes lines
    auto pool = std::make_unique<ChunkPool>(worker.threads, worker.evaluate, unsaid);
    std::string request;
    ByteWriter(request).put<int>(pool->threads() * kChunksPerThread);
    send(kTagRequest, request);
    while (true) {
      std::uint64_t id = 0;
      std::string result;
      while (pool->take_done(id, result, std::chrono::microseconds(0))) {
        send(kTagResult, numbered(id, result));
      }
      if (transport.receive(message, kPollWait)) {
        if (message.tag == kTagEnd) {
          pool.reset();
          return answer_end();
        }
        if (message.tag == kTagChunk) {
          pool->add(number_of(message.bytes), message.bytes.substr(sizeof(std::uint64_t)));
        }
      }
      if (Clock::now() - last_sent > kAliveInterval) send(kTagAlive, std::string());
    }
  } catch (const std::exception& error) {
    // The leader says it; this process waits for the end of the run.
    send(kTagFailed, dynamic_cast<const std::bad_alloc*>(&error) != nullptr
                         ? std::string("out of memory")
                         : std::string(error.what()));
    wait_for_end();
  }
}

}  // namespace mining
