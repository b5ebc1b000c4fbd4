// Depth-first pair search with progress lines and report rewrites.
#include "pairmerge/pair_search.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/memory_available.h"
#include "engine/ordered_pipeline.h"
#include "engine/progress_meter.h"
#include "pairmerge/memory_need.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/report_writer.h"

namespace pairmerge {

namespace {

// The pairs of the search in its order, one at a time: the depth-first recursion of the
// search unrolled into an explicit stack of frames, so a pipeline can draw pairs from it.
class PairEnumerator {
 public:
  explicit PairEnumerator(const MergeProblem& problem)
      : left_(problem.attributes.left_attributes),
        right_(problem.attributes.right_attributes),
        left_count_(problem.attributes.left_count),
        right_count_(problem.attributes.right_count),
        first_left_(problem.start_left_index) {}

  // The next pair as counted lists, or false after the last.
  bool next(std::vector<int>& x, std::vector<int>& y) {
    if (!advance()) return false;
    x.assign(1, static_cast<int>(x_set_.size()));
    x.insert(x.end(), x_set_.begin(), x_set_.end());
    y.assign(1, static_cast<int>(y_set_.size()));
    y.insert(y.end(), y_set_.begin(), y_set_.end());
    return true;
  }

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

  // Moves to the next pair; false after the last.
  bool advance() {
    while (true) {
      if (frames_.empty()) {
        // The outer loops: every left attribute with every right attribute.
        if (!started_) {
          started_ = true;
          outer_i_ = first_left_;
          outer_j_ = 0;
        } else if (++outer_j_ >= right_count_) {
          ++outer_i_;
          outer_j_ = 0;
        }
        if (outer_i_ >= left_count_ || right_count_ <= 0) return false;
        x_set_.assign(1, left_[outer_i_]);
        y_set_.assign(1, right_[outer_j_]);
        frames_.push_back({outer_i_, outer_j_, outer_j_ + 1, outer_i_ + 1, Frame::Added::kBoth});
        return true;
      }
      Frame& f = frames_.back();
      if (f.next_j < right_count_) {
        const int j = f.next_j++;
        y_set_.push_back(right_[j]);
        frames_.push_back({f.xi, j, j + 1, f.xi + 1, Frame::Added::kY});
        return true;
      }
      if (y_set_.size() == 1 && f.next_i < left_count_) {
        const int i = f.next_i++;
        x_set_.push_back(left_[i]);
        frames_.push_back({i, f.yj, f.yj + 1, i + 1, Frame::Added::kX});
        return true;
      }
      if (f.added == Frame::Added::kY) y_set_.pop_back();
      if (f.added == Frame::Added::kX) x_set_.pop_back();
      frames_.pop_back();
    }
  }

  const std::vector<int>& left_;
  const std::vector<int>& right_;
  const int left_count_;
  const int right_count_;
  const int first_left_;
  bool started_ = false;
  int outer_i_ = 0;
  int outer_j_ = 0;
  std::vector<int> x_set_;
  std::vector<int> y_set_;
  std::vector<Frame> frames_;
};

// Writes the set of a counted list as print_set does.
void print_counted(std::ostream& out, const char* label, const std::vector<int>& set) {
  out << label << "\t";
  for (int i = 1; i <= set[0]; ++i) out << set[i] << " ";
  out << "\n";
  out.flush();
}

// The sink's part of one pair, in the order of the search: its cells, the progress count
// and lines, and the rewrite of the reports while the best result beats the threshold.
void commit_pair(const MergeProblem& problem, MergeSink& sink, ReportWriter& reports,
                 const PairOutcome& outcome) {
  // The failures of rewrites the writer thread has finished meanwhile, in their order.
  reports.pass_on_failures();
  commit_cells(sink, outcome, problem.table, problem.domains);
  if (sink.meter != nullptr) sink.meter->add(1);
  std::ostream& out = *sink.console;
  sink.pair_counter += 1;
  if (sink.pair_counter % kProgressStep == 0) {
    print_counted(out, "xset", outcome.x);
    print_counted(out, "yset", outcome.y);
    out << "counter:" << sink.pair_counter << "\n";
    out.flush();
  }
  const mining::ResultList& list = sink.result_list;
  if (list.result_count > 0 && sink.report_threshold < list.results[0].mi) {
    reports.rewrite(list, kSearchReportPrefix);
    sink.report_threshold += kReportThresholdStep;
    print_counted(out, "xset", outcome.x);
    print_counted(out, "yset", outcome.y);
    out << "above set is valid:" << sink.pair_counter << "\n";
    out.flush();
  }
}

// The workers the search starts: no more than there are pairs (a worker that can get none
// would only hold a stack), and as many of those as the memory left holds, saying so in one
// line on errors when that is fewer.
int workers_to_start(const MergeProblem& problem, int wanted, std::ostream& errors) {
  const double pairs = pair_count(problem);
  if (pairs < static_cast<double>(wanted)) wanted = std::max(static_cast<int>(pairs), 1);
  if (wanted <= 1) return 1;
  const int fit = workers_that_fit(problem, wanted, mining::memory_available());
  if (fit < wanted) {
    const std::string count = std::to_string(fit);
    errors << ("memory left for " + count + " of " + std::to_string(wanted) +
               " worker threads; going on with " + count + "\n");
    errors.flush();
  }
  return fit;
}

// A pair handed to a worker: its sets as counted lists.
struct PairTask {
  std::vector<int> x;
  std::vector<int> y;
};

}  // namespace

double pair_count(const MergeProblem& problem) {
  // Every non-empty X set meets every non-empty Y set once.
  const mining::AttributePartition& at = problem.attributes;
  const int left = at.left_count - problem.start_left_index;
  return (std::exp2(left) - 1.0) * (std::exp2(at.right_count) - 1.0);
}

std::size_t pairs_in_flight(int workers, int rows) {
  const std::size_t outcome_bytes =
      kOutcomeBytesPerRow * static_cast<std::size_t>(std::max(rows, 1));
  const std::size_t worker_count = static_cast<std::size_t>(std::max(workers, 1));
  return std::clamp<std::size_t>(kOutcomeBudget / outcome_bytes,
                                 worker_count * kMinPairsInFlightPerWorker,
                                 worker_count * kMaxPairsInFlightPerWorker);
}

void search_pairs(MergeContext& context, PairStrategy strategy, int threads) {
  const MergeProblem& problem = context.problem;
  const int worker_count = workers_to_start(problem, std::max(threads, 1), *context.sink.errors);
  // Worker 0 is the context's own; the others are sized like it by their own thread when
  // they get their first pair, so a worker that never gets one holds nothing.
  std::vector<MergeWorker> extra(static_cast<std::size_t>(worker_count - 1));
  const auto worker_of = [&](int index) -> MergeWorker& {
    if (index == 0) return context.worker;
    MergeWorker& worker = extra[static_cast<std::size_t>(index - 1)];
    worker.allocate_on_first_use(problem);
    return worker;
  };

  if (context.sink.meter != nullptr) {
    context.sink.meter->set_total(pair_count(problem));
  }
  // With several workers the rewrites go to a writer thread, in order, from copies.
  ReportWriter reports(problem, context.sink.reporter(), worker_count > 1);
  PairEnumerator pairs(problem);
  mining::run_ordered_pipeline<PairTask, PairOutcome>(
      worker_count, pairs_in_flight(worker_count, problem.table.row_count),
      [&pairs](PairTask& task) { return pairs.next(task.x, task.y); },
      [&](const PairTask& task, int index, PairOutcome& outcome) {
        MergeWorker& worker = worker_of(index);
        worker.pair.x = task.x;
        worker.pair.y = task.y;
        evaluate_pair(problem, worker, outcome, strategy);
      },
      [&](const PairTask&, const PairOutcome& outcome) {
        commit_pair(problem, context.sink, reports, outcome);
      },
      *context.sink.errors);
  reports.finish();
}

void print_set(std::ostream& out, const char* label, const std::vector<int>& set, int count) {
  out << label << "\t";
  for (int i = 0; i < count; ++i) out << set[i] << " ";
  out << "\n";
  out.flush();
}

}  // namespace pairmerge
