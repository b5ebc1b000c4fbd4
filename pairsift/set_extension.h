// The search of pairsift: set pairs grown depth-first from the strongest starting pairs,
// each step valued by its increment, pruned, and offered to the result list.
#pragma once

#include <vector>

#include "pairsift/sift_context.h"

namespace pairsift {

struct SiftContext;

// The tests of techniques 2 and 3, which depend on the set pair alone: whether a pair with
// increment a whose parent accumulated b passes them. One-by-one pairs always pass.
// Otherwise, with S the sum of the pairwise values inside the pair: technique 3 rejects
// when a is below any of them, technique 2 when a + b <= S.
bool passes_pair_tests(const SiftProblem& s, const SetPair& pair, double a, double b);

// Whether technique 4 tests the pair: it is on and the pair has at least l X and r Y
// attributes (one-by-one pairs never).
bool size_test_applies(const SiftProblem& s, const SetPair& pair);

// The whole pruning test: passes_pair_tests, then, where technique 4 applies, a + b must
// beat best's value for the pair's sizes, which a pass raises to a + b.
bool accept_extension(const SiftProblem& s, const SetPair& pair, BestBySize& best, double a,
                      double b);

// What the valuation of one set pair found: the step that made it, its increment, the
// value its parent accumulated, its row counts, the verdicts, and the positions of its last
// X and Y attributes in their side's list.
struct NodeRecord {
  int kind = kStartingPair;
  double increment = 0.0;
  double parent_total = 0.0;
  int joint_rows = 0;
  int x_rows = 0;
  int y_rows = 0;
  bool passes_pair_tests = false;  // techniques 2 and 3
  bool accepted = false;           // every technique, with the best values its search saw
  int x_position = 0;
  int y_position = 0;
};

// Whether an accepted set pair is grown further: its increment is positive, and a
// one-by-one pair only when no pairwise value exceeds it (under --grow=all, every one).
bool grows(const SiftProblem& s, const SetPair& pair, const NodeRecord& node);

// A step from a pair to one of its children: the kind, the attribute it adds and the
// positions and row counts extend takes for it.
struct ChildStep {
  int kind = kYStep;
  int attribute = 0;
  int x_position = 0;
  int y_position = 0;
  int x_rows = 0;
  int y_rows = 0;
};

// Receives the set pairs a search values, in the order of the search.
class NodeSink {
 public:
  virtual ~NodeSink() = default;
  // A set pair was valued and decided; its subtree follows.
  virtual void open(const SetPair& pair, const NodeRecord& node) = 0;
  // The subtree of the pair last opened and not yet closed is complete.
  virtual void close() = 0;
  // Asked before each child of a pair is valued: whether the search should hand off, to
  // other workers, the children not yet started of its shallowest pair that has any. A sink
  // may hand off work of its own instead and answer false.
  virtual bool wants_split() { return false; }
  // Takes, in place of their valuation, children of a pair of the search: the pair's X and
  // Y sets, its rows, its accumulated value, the children's depth and their steps in search
  // order. Returns the number place_hole takes where their pairs belong.
  virtual int hand_off(std::vector<int> x, std::vector<int> y, const std::vector<int>& rows,
                       double total, int depth, std::vector<ChildStep> steps) {
    (void)x, (void)y, (void)rows, (void)total, (void)depth, (void)steps;
    return -1;
  }
  // The children handed off under the number hole follow here in search order.
  virtual void place_hole(int hole) { (void)hole; }
};

// One depth-first search over a worker's state: reads the problem, decides with the given
// best values (raising them as technique 4 passes pairs) and hands every valued pair to the
// sink.
class SubtreeSearch {
 public:
  SubtreeSearch(const SiftProblem& s, SiftWorker& worker, BestBySize& best, NodeSink& sink);

  // Values the pair in the worker, made by a step of the given kind from a parent whose
  // accumulated value is acc: joint are its rows, x_rows and y_rows the row counts of the
  // parent's sides (the extended side's count is found here). Then grows it if accepted.
  void extend(int x_position, int y_position, int kind, const std::vector<int>& joint,
              int x_rows, int y_rows, double acc, int depth);

  // Grows the accepted pair in the worker, whose rows are joint and whose accumulated value
  // is total: every Y step in list order, then, while Y has one attribute, every X step.
  void grow(const NodeRecord& node, const std::vector<int>& joint, double total, int depth);

  // The increment and verdicts of the pair in the worker, made by a step of the given kind;
  // fills the row count of the extended side. Technique 4 is asked only when use_best.
  NodeRecord value(int x_position, int y_position, int kind, int joint_rows, int x_rows,
                   int y_rows, double acc, bool use_best);

  // The positions, from first on and ascending, of the attributes of side (an ascending run
  // of consecutive attribute ids) that may share a row with rows; every attribute
  // present in one of the rows is among them.
  void grow_candidates(const std::vector<int>& rows, const std::vector<int>& side, int first,
                       std::vector<int>& positions) const;

  // out = the rows of rows in which attribute a is present.
  void restrict_rows(const std::vector<int>& rows, int a, std::vector<int>& out) const;

  // The rows holding every attribute of the pair in the worker.
  std::vector<int> pair_rows() const;

 private:
  // The children loop of one pair being grown: what hand_off needs of the pair and the next
  // child not yet started (hole: the number of the children handed off, or -1).
  struct ChildLoop {
    NodeRecord node;
    const std::vector<int>* joint = nullptr;
    const std::vector<int>* candidates = nullptr;
    double total = 0.0;
    int depth = 0;
    int x_size = 0;
    int y_size = 0;
    bool x_steps = false;
    std::size_t next = 0;
    int hole = -1;
  };

  int plain_side_rows(const int* side, int size) const;
  // Hands off the children not yet started of the shallowest pair being grown that has any.
  void split_shallowest();

  const SiftProblem& s_;
  SiftWorker& w_;
  BestBySize& best_;
  NodeSink& sink_;
  const bool plain_;
  std::vector<ChildLoop*> loops_;  // the pairs being grown, shallowest first
};

// The commit of valued set pairs in search order: each is counted, goes to the evaluation
// log (when a test set one), and an accepted one, with its measures, to the result list:
// valued by its increment, or under --rank=set by set_pair_information.
class CommitSink : public NodeSink {
 public:
  explicit CommitSink(SiftContext& s) : s_(s) {}
  void open(const SetPair& pair, const NodeRecord& node) override;
  void close() override {}
  // Writes the console mark "a:<i>\t" of left position i and counts the position before it
  // as done on the progress meter (when the run has one; position 0 sets its total).
  void start_left_position(int i);
  // Counts the last left position as done and hands the meter every pair valued.
  void finish();
  // A unit (a starting pair and its subtree) is committed: counts it, keeps a checkpoint
  // when one is due, and says whether the search stops here (the checkpoint is kept then).
  bool end_unit();

 private:
  // Set pairs valued between two hand-overs of the count to the progress meter.
  static constexpr long long kProgressBatch = 4096;

  void count_progress(int attributes_done);

  SiftContext& s_;
  long long unreported_sets_ = 0;
};

// How often the ordered commit of a search decided a pair otherwise than the worker that
// valued it (technique 4 with other best values), how many of those subtrees it then grew
// itself, and how many jobs of the workers handed off the rest of their work because their
// trace grew long.
struct ExtensionOutcome {
  long long pairs_decided_again = 0;
  long long subtrees_revalued = 0;
  long long jobs_cut = 0;
  // The search stopped before its last unit (see SiftControl).
  bool stopped = false;
};

// Whether a side of the given size may grow by one more attribute under bound (0: none).
inline bool side_may_grow(int size, int bound) { return bound <= 0 || size < bound; }

// Runs the whole search: writes "a:<i>\t" for every left position i, and for every left x
// and right y with a positive pairwise value evaluates the starting pair and grows it when
// its value is the largest pairwise value (Y before X, X only while Y has one attribute,
// attributes added in list order). Accepted pairs go to the result list in that order, and
// best_by_size holds the best accepted values per size (technique 4). With
// threads above 1 subtrees are valued on that many worker threads and committed in order:
// every output is the same. Attributes the sift state excludes take part in no pair, and a
// side at its bound grows no further. Under the context's control, the units an earlier run
// committed are passed over (their console marks still written), and the search stops
// after the unit at which the control's stop asks for it.
ExtensionOutcome seed_pairs(SiftContext& s, int threads = 1);

}  // namespace pairsift
