// The parallel search of pairsift spread over the processes of a run: what travels (the
// problem once, the walk's jobs out, their valued traces back) and the two parts of a run,
// the leader's distribution and the other processes' valuation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/chunk_run.h"
#include "pairsift/sift_context.h"

namespace mining {
class Transport;
}  // namespace mining

namespace pairsift {

class JobValuer;

// The problem as every valuation reads it once set up (the numbered transactions, the
// attribute numbering, the pruning settings and the pairwise values) and the worker threads
// of the process it is sent to.
std::string encode_sift_problem(const SiftContext& s, int threads);
// Sets up s (made from default settings) from encode_sift_problem's bytes: partition, value
// domains and row bitsets built as the set-up builds them. Returns the worker threads.
int decode_sift_problem(const std::string& bytes, SiftContext& s);

// A job as it goes out: its place in the commit's order, its parent pair, the steps of its
// children and the best values (technique 4) committed when it went out; a job of the walk
// (its parent a starting pair) without rows, work handed back with the rows of its parent
// pair. A null job (the walk's last items hold none) is the empty string.
std::string encode_task(const Job* job, const BestBySize& best);
// The job encode_task wrote, the rows of a job of the walk found again from its starting
// pair; null for the empty string.
std::shared_ptr<Job> decode_task(const SiftProblem& s, const std::string& bytes,
                                 BestBySize& best);

// Appends a valued job: its trace, every pair packed by what the commit reads, and the jobs
// split off from it, each with the pair it grows and its own valued form, or, handed back,
// its steps and the rows of its parent pair.
void encode_valued(const Job& job, std::string& out);
// Fills job's trace and split-offs from encode_valued's bytes and marks it done; each
// split-off handed back gets its place in the commit's order (from job's) and is appended
// to handed_back. Returns the pairs traced.
std::uint64_t decode_valued(const std::string& bytes, const SiftProblem& problem, Job& job,
                            std::vector<std::shared_ptr<Job>>& handed_back);

// Values a task with valuer and writes its valued form to result (empty for a null job).
void value_task(const SiftProblem& s, JobValuer& valuer, const std::string& task,
                std::string& result);

// What the leader measured over a distributed search.
struct SubtreeStats {
  std::uint64_t jobs = 0;
  std::uint64_t handed_back = 0;  // jobs of work handed back and handed out again
  std::uint64_t valued_pairs = 0;  // pairs of the traces that came back
  mining::ChunkRunStats chunks;
};

// The leader's distribution over transport: the walk's jobs on request, each process
// (this one included) valuing on threads threads, every chunk committed here in order.
// stats (when not null) receives what was measured.
TaskDistribution distribute_subtrees(mining::Transport& transport, const SiftContext& s,
                                     int threads, SubtreeStats* stats);

// The part of a process other than the leader: takes the problem, values the jobs it is
// sent until the leader ends the run.
void serve_subtrees(mining::Transport& transport);

}  // namespace pairsift
