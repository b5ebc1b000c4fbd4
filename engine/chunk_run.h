// A run whose work is a sequence of chunks evaluated anywhere and committed in order: the
// leading process hands chunks out on request, to its own threads and to the other
// processes of the run, and commits their results in the order it handed them out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace mining {

class Transport;

// The kinds of message of a run in chunks.
enum ChunkTag : int {
  kTagSetup = 1,  // leader to worker: what every evaluation reads
  kTagChunk,      // leader to worker: chunk number, then its description
  kTagRequest,    // worker to leader: the count of chunks it can take
  kTagResult,     // worker to leader: chunk number, then its result (asks for one more)
  kTagFailed,     // worker to leader: the line that says why its evaluation failed
  kTagAlive,      // worker to leader: nothing, sent while it has nothing else to say
  kTagEnd,        // leader to worker: no more chunks; the worker ends
};

// A process that has said nothing for this long while it holds chunks has failed the run;
// an evaluating process says it is alive at kAliveInterval.
inline constexpr std::chrono::seconds kSilenceLimit{10};
inline constexpr std::chrono::milliseconds kAliveInterval{1000};

// Evaluates a chunk's description into its result bytes, on worker thread worker of this
// process (0 .. threads - 1); may be called on several threads at once.
using ChunkEvaluation =
    std::function<void(const std::string& chunk, int worker, std::string& result)>;

// The leader's part: where the chunks come from and where their results go.
struct ChunkSource {
  // Fills chunk with the description of the next chunk and returns true, or returns false
  // when none is left; on the calling thread.
  std::function<bool(std::string& chunk)> next;
  ChunkEvaluation evaluate;
  // Commits the result of a chunk on the calling thread, in the order next made the chunks.
  std::function<void(const std::string& chunk, const std::string& result)> commit;
  // Whether a commit can give next new chunks (work a result hands back): next is then
  // asked again after every commit, even once it returned false, and the run ends when it
  // returns false with every chunk committed.
  bool refills = false;
};

// What a lead measured: the result bytes that came from the other processes and from the
// own threads, and the time spent in commits.
struct ChunkRunStats {
  std::uint64_t chunks = 0;
  std::uint64_t remote_chunks = 0;
  std::uint64_t result_bytes = 0;
  double commit_seconds = 0.0;
};

// Sends setup to every other process of transport, then runs every chunk of source on this
// process's threads workers and the other processes, at most in_flight chunks handed out
// and not yet committed, until every chunk is committed. An exception of a commit, an
// evaluation (here or in another process: InputError with its line) or the transport ends
// the lead: the own threads stop, every other process is told to end, and the exception
// passes on.
ChunkRunStats lead_chunks(Transport& transport, const std::string& setup, int threads,
                          std::size_t in_flight, const ChunkSource& source);

// Tells every other process of transport to end (once; a failed send is left unsaid, as
// the process it was for has ended).
void end_workers(Transport& transport);

// How a worker process evaluates, made from the setup bytes.
struct ChunkWorker {
  int threads = 1;
  ChunkEvaluation evaluate;
};

// The part of a process other than the leader: waits for the setup (returns at an end
// before it), makes its evaluation with set_up, then evaluates the chunks it is sent on its
// own threads until the leader ends the run. A failed set-up or evaluation is sent to the
// leader as its line. A transport failure passes on as InputError.
void serve_chunks(Transport& transport,
                  const std::function<ChunkWorker(const std::string& setup)>& set_up);

}  // namespace mining
