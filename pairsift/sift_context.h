// The context of a pairsift run in three parts: the problem (read-only once set up), the
// state of one worker (the set pair it grows and its scratch), and the ordered sink (result
// list, best value per set size, console, errors).
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/error_reporter.h"
#include "engine/result_list.h"
#include "engine/table.h"
#include "engine/value_domains.h"
#include "pairsift/attribute_ids.h"
#include "pairsift/extension_increment.h"
#include "pairsift/sift_state.h"

namespace mining {
class ProgressMeter;
class SearchStop;
}

namespace pairsift {

// What every step of the search reads and none writes: the transactions, the attribute
// numbering and the partition of the present attributes, the present rows of every
// attribute, the pairwise information, the bitsets of frequent attributes and the pruning
// settings. Shared by every worker. Every field but ids names attributes by id.
struct SiftProblem {
  const mining::Table& table;
  const mining::AttributePartition& attributes;
  const mining::ValueDomains& domains;
  const SiftState& sift;
  const AttributeIds& ids;
};

// The set pair being grown: X and Y attributes (ids) in the order added.
struct SetPair {
  std::vector<int> x_set;
  std::vector<int> y_set;
  int x_size = 0;
  int y_size = 0;

  // Empty sets with room for every left and right attribute.
  void allocate(int left_count, int right_count) {
    x_set.assign(left_count, 0);
    y_set.assign(right_count, 0);
    x_size = 0;
    y_size = 0;
  }
};

// Row lists of one level of the depth-first recursion.
struct SearchLevel {
  std::vector<int> candidates;
  std::vector<int> joint;
};

// Everything one worker writes while it grows set pairs: the pair, the increment scratch and
// the row lists per recursion depth. One per worker; nothing in it is shared.
struct SiftWorker {
  SetPair pair;
  IncrementScratch scratch;
  // One entry per depth of the recursion; a deque keeps the entries in place as it grows.
  std::deque<SearchLevel> levels;

  // The row lists of the given depth, created on first use.
  SearchLevel& level(int depth) {
    if (static_cast<int>(levels.size()) <= depth) levels.resize(depth + 1);
    return levels[depth];
  }
};

// The best accumulated value accepted so far per X size and Y size (technique 4), held only
// for the sizes reached: a size never written reads 0.0.
class BestBySize {
 public:
  BestBySize() = default;
  // Values where every size not yet stored reads `unset` (tests start workers from values
  // no pair beats).
  explicit BestBySize(double unset) : unset_(unset) {}

  // The value of sizes (x, y), 0.0 (or the unset value) when none was stored.
  double get(int x, int y) const {
    if (x >= static_cast<int>(rows_.size())) return unset_;
    const std::vector<double>& row = rows_[x];
    return y < static_cast<int>(row.size()) ? row[y] : unset_;
  }

  // Stores v as the value of sizes (x, y).
  void set(int x, int y, double v) {
    if (x >= static_cast<int>(rows_.size())) rows_.resize(x + 1);
    std::vector<double>& row = rows_[x];
    if (y >= static_cast<int>(row.size())) row.resize(y + 1, unset_);
    row[y] = v;
  }

  // The X sizes stored (0 .. x_sizes()-1), and the Y sizes stored for X size x.
  int x_sizes() const { return static_cast<int>(rows_.size()); }
  int y_sizes(int x) const { return static_cast<int>(rows_[static_cast<std::size_t>(x)].size()); }

  // Equal when every size reads the same value.
  bool operator==(const BestBySize& other) const {
    const std::size_t xs = std::max(rows_.size(), other.rows_.size());
    for (std::size_t x = 0; x < xs; ++x) {
      const std::size_t a = x < rows_.size() ? rows_[x].size() : 0;
      const std::size_t b = x < other.rows_.size() ? other.rows_[x].size() : 0;
      for (std::size_t y = 0; y < std::max(a, b); ++y) {
        if (get(static_cast<int>(x), static_cast<int>(y)) !=
            other.get(static_cast<int>(x), static_cast<int>(y))) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  std::vector<std::vector<double>> rows_;
  double unset_ = 0.0;
};

// Settings of a run, from the command line.
struct SiftSettings {
  std::string input_file;
  std::string output_file;
  int left_count = 0;
  std::vector<int> categorical_attributes;
  int number_of_result = 0;
  bool pruning[4] = {false, false, false, false};
  int l = 0;
  int r = 0;
  bool grow_all = false;  // --grow=all
  bool rank_set = false;  // --rank=set
};

// The jobs of the parallel search (runs of sibling subtrees, see parallel_extension.h)
// valued beyond the threads of this process. next gives the next job of the walk in search
// order and false at its end (a null job once: the last items of the walk hold none);
// commit takes the jobs next gave, in that order, each valued whole (its trace and the
// jobs split off from it filled in), and commits the items of the walk up to it.
struct Job;
using JobSource = std::function<bool(std::shared_ptr<Job>& job)>;
using JobCommit = std::function<void(const std::shared_ptr<Job>& job)>;
struct TaskDistribution {
  int threads = 0;  // the threads that value jobs, over every process of the run
  std::function<void(const JobSource& next, const JobCommit& commit)> run;
  explicit operator bool() const { return static_cast<bool>(run); }
};

// What a long run asks of the search beyond valuing its pairs. The unit it commits, stops
// after and resumes from is a starting pair with its whole subtree: the state after the k-th
// unit is the same at every thread count.
struct SiftContext;

struct SiftControl {
  // Units committed by earlier runs (the sink holds their state): the search values none of
  // them again.
  long long resume_units = 0;
  // Asked after every committed unit whether to stop or keep a checkpoint; null: neither.
  mining::SearchStop* stop = nullptr;
  // Keeps a checkpoint of the sink as it stands after the last unit committed, on the
  // committing thread: when one is due, and at a stop. Empty: no checkpoints.
  std::function<void()> save;
  // Puts the committed state of an earlier run into the context once it is set up.
  std::function<void(SiftContext&)> restore;
  // Where the subtrees are valued when not on this process's threads alone; empty: here.
  TaskDistribution distribute;
};

// Everything a run holds: its paths, the problem, and the ordered sink. Workers get the
// problem through problem() and keep their own SiftWorker.
struct SiftContext {
  // Paths, pruning settings, left count and result capacity from the settings; console and
  // errors on the standard streams.
  explicit SiftContext(const SiftSettings& settings);

  std::string input_file;
  std::string output_file;

  // The problem. Once indexed, the table's rows list attribute ids (see AttributeIds), and
  // the partition holds the present attributes by id: left ids 0 .. left_ids-1 and right
  // ids left_ids .. id_count()-1, with their counts.
  mining::Table table;
  AttributeIds ids;
  mining::AttributePartition attributes;
  mining::ValueDomains domains;
  SiftState sift;

  // The ordered sink: touched only by the thread that commits the search in order.
  mining::ResultList result_list;
  mining::Measures measures;
  BestBySize best_by_size;
  // Where console text and error lines go; tests point them at string streams.
  std::ostream* console;
  std::ostream* errors;
  // Counts the work of the search for the progress line; null when no line is drawn.
  mining::ProgressMeter* meter = nullptr;
  // Set pairs the search valued, counted by the ordered commit (so the same at every thread
  // count).
  long long sets_evaluated = 0;
  // The units of the search (starting pairs of attributes not excluded), and those
  // committed so far, by this run and the runs it resumes.
  long long unit_total = 0;
  long long units_committed = 0;
  // Stop, checkpoint and resume of a long run; null for a run without them.
  const SiftControl* control = nullptr;
  // Set when a report file could not be written; the run still finishes, then ends with
  // exit status 1.
  bool run_failed = false;

  // Left attributes 0..n-1, right attributes n..attribute_count-1: indexes the attributes
  // (when not done yet), then lists in the partition those present in some row, by id.
  void partition_by_count();
  // The error stream and failure flag of this run, for the functions that report failures.
  mining::ErrorReporter reporter() { return {errors, &run_failed}; }
  // The read-only view the workers share.
  SiftProblem problem() const { return SiftProblem{table, attributes, domains, sift, ids}; }
};

// The problem of a set-up context.
inline SiftProblem problem_of(const SiftContext& s) { return s.problem(); }

}  // namespace pairsift
