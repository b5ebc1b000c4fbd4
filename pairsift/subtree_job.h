// A job of the parallel search of pairsift: sibling subtrees for a worker, and, once
// valued, the trace of their pairs that the ordered commit decides again. What a job is
// moves between the threads of a process and, in byte form, between processes.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "pairsift/parallel_extension.h"
#include "pairsift/set_extension.h"

namespace pairsift {

// One valued pair of a job's subtree, in search order, or a hole where the trace of a job
// split off goes. A pair keeps what the commit needs to decide it again and to offer it: its
// step, the attribute the step added, its increment, row counts and verdicts, and the index
// just past its own subtree. Its accumulated value before the step, its positions and the
// row count of the side it did not extend follow from its place in the trace. Traces can
// hold most of a search while the commit waits for an earlier job, so an entry is packed
// into 24 bytes: counts and attribute ids are non-negative ints, and a traced pair has
// at least one row (a step that leaves none is not taken), so no count of 0 marks a hole.
struct TraceEntry {
  double increment = 0.0;
  std::uint32_t joint_rows : 31;  // 0 for a hole
  std::uint32_t accepted : 1;
  std::uint32_t side_rows : 31;   // rows holding every attribute of the side extended
  std::uint32_t passes_pair_tests : 1;
  std::uint32_t attribute : 31;   // for a hole: the index of its job among the holes
  std::uint32_t x_step : 1;       // an X step, else a Y step
  std::uint32_t end;

  bool is_hole() const { return joint_rows == 0; }
  int kind() const { return x_step != 0 ? kXStep : kYStep; }
};
static_assert(sizeof(TraceEntry) == kTracedPairBytes);

// Where a job's pairs come in the commit's order, compared as sequences: the walk item
// its starting pair made and the run of that pair's children, then, for a job split off,
// one entry per split-off on the way from the walk's job, the later split-off of the same
// job first. (A job hands off its shallowest work first, and what it hands off later lies
// deeper, so its holes are placed, and committed, in the opposite order.)
using CommitOrder = std::vector<std::int64_t>;

// Sibling subtrees for a worker: their parent pair, its rows, its accumulated value, and the
// steps in search order; once done, the trace of every step's subtree one after the other (a
// step that leaves no row has none) and the jobs split off from them.
struct Job {
  CommitOrder order;
  std::vector<int> x;
  std::vector<int> y;
  std::shared_ptr<const std::vector<int>> parent_rows;
  double total = 0.0;
  int depth = 0;
  // Row counts of the parent pair's X and Y sides (each needed only by the steps that extend
  // the other side).
  int x_rows = 0;
  int y_rows = 0;
  std::vector<ChildStep> steps;

  std::deque<TraceEntry> trace;  // grows in blocks: no copy, no spare half
  std::vector<std::shared_ptr<Job>> holes;
  std::exception_ptr error;
  bool cut = false;   // the trace reached the cut and the job handed off the rest
  // A split-off handed back unvalued to the process that gave out the job it came from:
  // its parent pair, rows and steps are kept for the job that values it there.
  bool handed_back = false;
  bool done = false;  // guarded by the pool's lock
};

}  // namespace pairsift
