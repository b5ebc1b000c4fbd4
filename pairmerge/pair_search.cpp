// Depth-first pair search with progress lines and report rewrites.
#include "pairmerge/pair_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "engine/ordered_pipeline.h"
#include "engine/progress_meter.h"
#include "engine/search_stop.h"
#include "pairmerge/memory_need.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/report_writer.h"

namespace pairmerge {

namespace {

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
int workers_to_start(const MergeProblem& problem, double pairs, int wanted,
                     std::ostream& errors) {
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

// The non-empty sets of n attributes with at most cap of them (0: any number), as a double.
double capped_sets(int n, int cap) {
  if (cap <= 0 || cap >= n) return std::exp2(n) - 1.0;
  double sets = 0.0;
  double choose = 1.0;  // n choose k
  for (int k = 1; k <= cap; ++k) {
    choose = choose * (n - k + 1) / k;
    sets += choose;
  }
  return sets;
}

// Stops the ordered pipeline after the pair at which the search is to stop is committed.
struct SearchStopped {};

}  // namespace

PairOrder::PairOrder(const MergeProblem& problem)
    : left_(problem.attributes.left_attributes),
      right_(problem.attributes.right_attributes),
      left_count_(problem.attributes.left_count),
      right_count_(problem.attributes.right_count),
      first_left_(problem.start_left_index),
      max_x_(problem.max_x > 0 ? problem.max_x : std::numeric_limits<int>::max()),
      max_y_(problem.max_y > 0 ? problem.max_y : std::numeric_limits<int>::max()) {}

bool PairOrder::next(std::vector<int>& x, std::vector<int>& y) {
  if (!advance()) return false;
  x.assign(1, static_cast<int>(x_set_.size()));
  x.insert(x.end(), x_set_.begin(), x_set_.end());
  y.assign(1, static_cast<int>(y_set_.size()));
  y.insert(y.end(), y_set_.begin(), y_set_.end());
  return true;
}

bool PairOrder::advance() {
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
    // A side at its bound grows no further, so no pair beyond the bounds is ever formed.
    if (f.next_j < right_count_ && static_cast<int>(y_set_.size()) < max_y_) {
      const int j = f.next_j++;
      y_set_.push_back(right_[j]);
      frames_.push_back({f.xi, j, j + 1, f.xi + 1, Frame::Added::kY});
      return true;
    }
    if (y_set_.size() == 1 && f.next_i < left_count_ &&
        static_cast<int>(x_set_.size()) < max_x_) {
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

bool PairOrder::resume_after(const std::vector<int>& x, const std::vector<int>& y) {
  // The list positions of the pair's attributes, ascending as the search holds them.
  const auto positions = [](const std::vector<int>& set, const std::vector<int>& list, int from,
                            std::vector<int>& out) {
    out.clear();
    for (int a : set) {
      const auto at = std::find(list.begin(), list.end(), a);
      if (at == list.end()) return false;
      const int p = static_cast<int>(at - list.begin());
      if (p < from || (!out.empty() && p <= out.back())) return false;
      out.push_back(p);
    }
    return !out.empty();
  };
  std::vector<int> px;
  std::vector<int> py;
  if (!positions(x, left_, first_left_, px) || !positions(y, right_, 0, py)) return false;
  if (static_cast<int>(px.size()) > max_x_ || static_cast<int>(py.size()) > max_y_) return false;
  // The path to the pair: its first attributes, the rest of X, then the rest of Y.
  std::vector<Frame> path;
  path.push_back({px[0], py[0], 0, 0, Frame::Added::kBoth});
  for (std::size_t k = 1; k < px.size(); ++k) {
    path.push_back({px[k], py[0], 0, 0, Frame::Added::kX});
  }
  for (std::size_t k = 1; k < py.size(); ++k) {
    path.push_back({px.back(), py[k], 0, 0, Frame::Added::kY});
  }
  // Each call on the path has run its loops up to the next call on the path; the last one
  // has just been made.
  for (std::size_t t = 0; t < path.size(); ++t) {
    Frame& f = path[t];
    if (t + 1 == path.size()) {
      f.next_j = f.yj + 1;
      f.next_i = f.xi + 1;
    } else if (path[t + 1].added == Frame::Added::kY) {
      f.next_j = path[t + 1].yj + 1;
      f.next_i = f.xi + 1;
    } else {
      f.next_j = right_count_;
      f.next_i = path[t + 1].xi + 1;
    }
  }
  started_ = true;
  outer_i_ = px[0];
  outer_j_ = py[0];
  x_set_ = x;
  y_set_ = y;
  frames_ = std::move(path);
  return true;
}

double pair_count(const MergeProblem& problem) {
  // Every X set within its bound meets every Y set within its bound once.
  const mining::AttributePartition& at = problem.attributes;
  const int left = at.left_count - problem.start_left_index;
  return capped_sets(left, problem.max_x) * capped_sets(at.right_count, problem.max_y);
}

std::size_t pairs_in_flight(int workers, int rows) {
  const std::size_t outcome_bytes =
      kOutcomeBytesPerRow * static_cast<std::size_t>(std::max(rows, 1));
  const std::size_t worker_count = static_cast<std::size_t>(std::max(workers, 1));
  return std::clamp<std::size_t>(kOutcomeBudget / outcome_bytes,
                                 worker_count * kMinPairsInFlightPerWorker,
                                 worker_count * kMaxPairsInFlightPerWorker);
}

bool search_pairs(MergeContext& context, PairStrategy strategy, int threads,
                  const SearchControl* control) {
  const MergeProblem& problem = context.problem;
  MergeSink& sink = context.sink;
  PairOrder pairs(problem);
  // The last pair committed, as counted lists: where a checkpoint says the search stands.
  std::vector<int> last_x{0};
  std::vector<int> last_y{0};
  if (control != nullptr && !control->resume_x.empty()) {
    if (!pairs.resume_after(control->resume_x, control->resume_y)) {
      throw mining::InputError("the checkpoint's last pair is no pair of this run's search");
    }
    last_x.assign(1, static_cast<int>(control->resume_x.size()));
    last_x.insert(last_x.end(), control->resume_x.begin(), control->resume_x.end());
    last_y.assign(1, static_cast<int>(control->resume_y.size()));
    last_y.insert(last_y.end(), control->resume_y.begin(), control->resume_y.end());
  }
  const double total = pair_count(problem);
  const double left_to_do = total - static_cast<double>(sink.pair_counter);
  const int worker_count = workers_to_start(problem, left_to_do, std::max(threads, 1),
                                            *sink.errors);
  // Worker 0 is the context's own; the others are sized like it by their own thread when
  // they get their first pair, so a worker that never gets one holds nothing.
  // A distributed search keeps one more for its calling thread.
  const bool distributed = control != nullptr && control->distribute;
  // A lone worker keeps the arrays of its largest pair between pairs.
  context.worker.tally.keep_arrays = worker_count == 1 && !distributed;
  std::vector<MergeWorker> extra(
      static_cast<std::size_t>(worker_count - 1 + (distributed ? 1 : 0)));
  const auto worker_of = [&](int index) -> MergeWorker& {
    if (index == 0) return context.worker;
    MergeWorker& worker = extra[static_cast<std::size_t>(index - 1)];
    worker.allocate_on_first_use(problem);
    return worker;
  };

  if (sink.meter != nullptr) {
    sink.meter->set_total(total);
    sink.meter->add(sink.pair_counter);
  }
  mining::SearchStop* stop = control != nullptr ? control->stop : nullptr;
  const bool saving = control != nullptr && control->save;
  bool stopped = false;
  if (stop != nullptr) stop->start();
  {
    // The rewrites go to a writer thread, in order, from copies, at every worker count: the
    // search's thread only copies the list (and writes on itself only when that thread
    // cannot be started).
    ReportWriter reports(problem, sink.reporter(), true);
    const auto evaluate = [&](const std::vector<int>& x, const std::vector<int>& y, int index,
                              PairOutcome& outcome) {
      MergeWorker& worker = worker_of(index);
      worker.pair.x = x;
      worker.pair.y = y;
      evaluate_pair(problem, worker, outcome, strategy);
    };
    const auto commit = [&](const PairOutcome& outcome) {
      commit_pair(problem, sink, reports, outcome);
      if (stop == nullptr) return;
      if (saving) {
        last_x = outcome.x;
        last_y = outcome.y;
      }
      switch (stop->after_commit()) {
        case mining::StopCheck::kGoOn:
          break;
        case mining::StopCheck::kCheckpoint:
          if (saving) {
            // The rewrites asked for so far belong to the state the checkpoint keeps.
            reports.wait_written();
            control->save(last_x, last_y);
          }
          stop->checkpoint_written();
          break;
        case mining::StopCheck::kStop:
          throw SearchStopped{};
      }
    };
    try {
      if (distributed) {
        control->distribute(pairs, last_x, last_y, worker_count, evaluate, commit);
      } else {
        mining::run_ordered_pipeline<PairTask, PairOutcome>(
            worker_count, pairs_in_flight(worker_count, problem.table.row_count),
            [&pairs](PairTask& task) { return pairs.next(task.x, task.y); },
            [&](const PairTask& task, int index, PairOutcome& outcome) {
              evaluate(task.x, task.y, index, outcome);
            },
            [&](const PairTask&, const PairOutcome& outcome) { commit(outcome); }, *sink.errors);
      }
    } catch (const SearchStopped&) {
      stopped = true;
    }
    reports.finish();
  }
  if (stop != nullptr) {
    // A stop at the very last pair, other than by a signal, leaves nothing to resume.
    if (stopped && stop->reason() != mining::StopReason::kSignal &&
        static_cast<double>(sink.pair_counter) >= total) {
      stopped = false;
    }
    if (!stopped && stop->signal_pending()) stopped = true;
    stop->release_signals();
  }
  if (stopped && saving) control->save(last_x, last_y);
  return stopped;
}

void print_set(std::ostream& out, const char* label, const std::vector<int>& set, int count) {
  out << label << "\t";
  for (int i = 0; i < count; ++i) out << set[i] << " ";
  out << "\n";
  out.flush();
}

}  // namespace pairmerge
