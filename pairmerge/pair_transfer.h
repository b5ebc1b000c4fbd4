// The pair search spread over the processes of a run: what travels (the problem once, chunks
// of the search order out, the outcomes of their pairs back) and the two parts of a run,
// the leader's distribution and the other processes' evaluation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/chunk_run.h"
#include "pairmerge/pair_search.h"

namespace mining {
class Transport;
}  // namespace mining

namespace pairmerge {

struct MergeContext;
struct MergeProblem;

// The problem as every evaluation reads it once set up (table, attribute lists, bounds,
// interval terms) and the worker threads of the process it is sent to.
std::string encode_problem(const MergeProblem& problem, int threads);
// Fills problem from encode_problem's bytes and builds its value domains, as the set-up
// does; returns the worker threads.
int decode_problem(const std::string& bytes, MergeProblem& problem);

// One chunk of the search order: the pairs after a pair (counted lists; {0} both: from the
// first), how many, and the lowest mi of the leader's result list when it was full as the
// chunk went out (no pair whose best cell falls short of it can be taken at its commit,
// unless the list has lost entries meanwhile).
struct PairChunk {
  std::vector<int> after_x{0};
  std::vector<int> after_y{0};
  int count = 0;
  bool list_full = false;
  double lowest_mi = 0.0;
};
std::string encode_chunk(const PairChunk& chunk);
PairChunk decode_chunk(const std::string& bytes);

// Appends a pair's outcome to out: its best cell mi alone when the chunk's list would not
// admit it, else everything the commit reads but the pair's sets.
void encode_outcome(const PairOutcome& outcome, const PairChunk& chunk, std::string& out);
// Throws InputError unless an outcome that came whole from another process fits the
// problem and its pair (sets x and y): a cell below the cell count for every row, each
// cell's sums and mark, and the bounds of every cell, or of every interval of each of the
// pair's attributes, with an interval for every distinct value. The commit reads no further.
void check_outcome(const MergeProblem& problem, const PairOutcome& outcome);
// Evaluates every pair of the chunk with evaluate (worker state worker) and appends each
// outcome as encode_outcome does.
void evaluate_chunk(const MergeProblem& problem, const std::string& chunk, int worker,
                    const PairEvaluate& evaluate, std::string& result);

// What the leader measured over a distributed search.
struct DistributionStats {
  std::uint64_t pairs = 0;
  std::uint64_t evaluated_again = 0;  // pairs sent short whose commit needed all of them
  mining::ChunkRunStats chunks;
};

// The leader's distribution over transport: chunks of the search order on request, each
// other process evaluating on threads threads, every pair committed here in order.
// stats (when not null) receives what was measured.
PairDistribution distribute_pairs(mining::Transport& transport, const MergeContext& context,
                                  int threads, DistributionStats* stats);

// The part of a process other than the leader: takes the problem, evaluates the chunks it
// is sent (with the default strategy, the one run_search uses) until the leader ends the
// run.
void serve_pairs(mining::Transport& transport);

}  // namespace pairmerge
