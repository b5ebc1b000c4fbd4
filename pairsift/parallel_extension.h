// The search of pairsift on worker threads: subtrees of the depth-first search valued in
// parallel, every valued pair committed in the order of the search on one thread.
#pragma once

#include <cstddef>
#include <memory>

#include "pairsift/set_extension.h"

namespace pairsift {

struct SiftContext;

// Bytes a valued pair takes in a worker's trace while it waits for the commit.
inline constexpr std::size_t kTracedPairBytes = 24;

// The same search as on one thread, with the same console text, log and result list, on
// `threads` workers (at least 2). The calling thread hands out tasks (the pairs near the
// starting pairs, valued there, and the subtrees below them) and commits their pairs in
// order. Technique 4 couples subtrees: a worker decides with the best values committed when
// its task was handed out plus its own, and the commit decides every pair again with the
// true values; where the two differ it drops the subtree the worker grew or values the one
// it did not.
// Under a distribution in the context's control (see TaskDistribution) the jobs are
// valued where it says, and threads is not read.
ExtensionOutcome seed_in_parallel(SiftContext& s, int threads);

// Traced pairs at which a job valued for another process (JobValuer) hands the work it has
// not started back, unvalued: the process that gave the job hands it out again, so one
// large subtree spreads over every process of a run.
inline constexpr std::size_t kHandedBackCut = std::size_t{1} << 11;

// Values jobs of the parallel search given from elsewhere (a job of the walk, or work
// handed back by another valuation) on `threads` threads of this process: its subtrees and
// the jobs split off from them, spread over the threads as the search spreads them, up to
// the cut (the smaller of the problem's trace cut and kHandedBackCut); the work a job
// has not started when its trace reaches the cut is handed back (Job::handed_back).
class JobValuer {
 public:
  JobValuer(const SiftProblem& s, int threads);
  ~JobValuer();
  JobValuer(const JobValuer&) = delete;
  JobValuer& operator=(const JobValuer&) = delete;

  // Values job from the best values best (technique 4) and returns once it and every job
  // split off from it and not handed back are done; rethrows what a valuation threw.
  // Callable from several threads at once, with jobs of distinct places in the commit's
  // order.
  void value(const std::shared_ptr<Job>& job, const BestBySize& best);

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace pairsift
