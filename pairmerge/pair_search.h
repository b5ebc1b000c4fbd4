// Depth-first enumeration of every pair of a non-empty X set and a non-empty Y set.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <vector>

#include "pairmerge/interval_merging.h"
#include "pairmerge/pair_outcome.h"

namespace mining {
class SearchStop;
}  // namespace mining

namespace pairmerge {

struct MergeContext;
struct MergeProblem;

// Evaluated pairs between two progress reports.
inline constexpr int kProgressStep = 1000;
// Rise of the report threshold after each rewrite of the reports during the search.
inline constexpr double kReportThresholdStep = 0.001;
// Prefix text of the main report rewritten during the search.
inline constexpr const char* kSearchReportPrefix = "0";

// Pairs handed out to the workers and not yet committed: at least the minimum per worker
// thread, and up to the maximum per worker while their outcomes (about kOutcomeBytesPerRow
// per table row each) stay within one budget for all workers together. A longer window
// keeps the workers busy past a slow pair that the commits wait for; the shared budget keeps
// the window's memory from growing with the thread count beyond the minimum.
inline constexpr int kMinPairsInFlightPerWorker = 4;
inline constexpr int kMaxPairsInFlightPerWorker = 16;
inline constexpr std::size_t kOutcomeBudget = std::size_t{1} << 21;
inline constexpr std::size_t kOutcomeBytesPerRow = 48;

// The pairs in flight for the given number of workers on a table of the given rows.
std::size_t pairs_in_flight(int workers, int rows);

// The pairs the search of the problem evaluates: every non-empty X set of the left attributes
// from start_left_index on with every non-empty Y set, (2^left - 1)(2^right - 1), or, with
// bounds on the sides, the sets within them, as a double (the count soon exceeds every
// integer type).
double pair_count(const MergeProblem& problem);

// The pairs of a problem's search in its order, one at a time: the depth-first recursion of
// the search unrolled into an explicit stack of calls, so a pipeline can draw pairs from it.
// A side at the problem's bound (max_x, max_y) grows no further: the pairs within the
// bounds come in the order of the full search and the others cost nothing.
class PairOrder {
 public:
  explicit PairOrder(const MergeProblem& problem);
  // The next pair as counted lists (entry 0 the size), or false after the last.
  bool next(std::vector<int>& x, std::vector<int>& y);
  // Goes on from just after the pair of X set x and Y set y (attribute numbers, ascending in
  // list order), in time proportional to its size; false, changing nothing, when the
  // search has no such pair.
  bool resume_after(const std::vector<int>& x, const std::vector<int>& y);

 private:
  // One call of the recursion: the positions of the last attributes added, which of its
  // loops runs next, and what the call added to the sets.
  struct Frame {
    int xi;
    int yj;
    int next_j;
    int next_i;
    enum class Added { kBoth, kY, kX } added;
  };

  bool advance();

  const std::vector<int>& left_;
  const std::vector<int>& right_;
  const int left_count_;
  const int right_count_;
  const int first_left_;
  const int max_x_;
  const int max_y_;
  bool started_ = false;
  int outer_i_ = 0;
  int outer_j_ = 0;
  std::vector<int> x_set_;
  std::vector<int> y_set_;
  std::vector<Frame> frames_;
};

// Evaluates the pair of counted lists x and y into outcome with worker state number worker.
using PairEvaluate = std::function<void(const std::vector<int>& x, const std::vector<int>& y,
                                        int worker, PairOutcome& outcome)>;
// Commits one pair's outcome in the order of the search; may throw to end the search.
using PairCommit = std::function<void(const PairOutcome& outcome)>;
// Evaluation spread beyond the threads of this process: draws every pair from pairs (which
// goes on after the pair of counted lists after_x and after_y; {0} both: from the first),
// has each evaluated (here with evaluate on workers 0 .. workers - 1, and worker number
// workers free for the calling thread) or elsewhere, and hands every outcome to commit on
// the calling thread in the order drawn. An exception of commit ends it and passes on.
using PairDistribution =
    std::function<void(PairOrder& pairs, const std::vector<int>& after_x,
                       const std::vector<int>& after_y, int workers,
                       const PairEvaluate& evaluate, const PairCommit& commit)>;

// What a long run asks of the search beyond evaluating its pairs: where it goes on from,
// what stops it, how its committed state is kept.
struct SearchControl {
  // The last pair an earlier run committed (attribute numbers); empty: from the first pair.
  // The sink holds that run's committed state.
  std::vector<int> resume_x;
  std::vector<int> resume_y;
  // Asked after every committed pair whether to stop or keep a checkpoint; null: neither.
  mining::SearchStop* stop = nullptr;
  // Keeps a checkpoint of the sink as it stands after the last pair committed (counted
  // lists x and y), called on the committing thread once every rewrite asked for so far is
  // written: when a checkpoint is due, and at a stop. Empty: no checkpoints.
  std::function<void(const std::vector<int>& x, const std::vector<int>& y)> save;
  // Where the pairs are evaluated when not on this process's threads alone; empty: here.
  PairDistribution distribute;
};

// Evaluates every pair of the context's problem, each reached along one path: an X set grows
// only while the Y set holds one attribute, then the Y set grows. threads workers evaluate
// pairs side by side (1: one after the other on the calling thread, with the context's
// worker); the sink commits every pair in the order of the search, so the output does not
// depend on threads. Per pair: its console text and offers; every 1000th pair prints the
// pair and the count; while the best result lies above report_threshold, the reports are
// rewritten under the search prefix, the threshold rises by 0.001 and the pair is printed
// as valid. Of the threads asked for, no more start than there are pairs, nor than the
// memory left holds (workers_that_fit), nor than the system lets start; fewer than asked
// for for either of the last two reasons is said in one line on the sink's error stream,
// and a system that starts none ends the search with InputError.
// With a control: the search goes on after its resume pair (the sink's counters and list
// as that run left them), and stops at the pair after which control->stop asks for it:
// returns true then (false once every pair is committed). The progress total counts the
// pairs within the bounds, the done count starts at the pairs committed before.
bool search_pairs(MergeContext& context, PairStrategy strategy = {}, int threads = 1,
                  const SearchControl* control = nullptr);

// Writes the label, a tab, each of the first count numbers followed by a blank, and a line
// end, then flushes.
void print_set(std::ostream& out, const char* label, const std::vector<int>& set, int count);

}  // namespace pairmerge
