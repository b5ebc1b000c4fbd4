// Subtrees valued on worker threads and committed in search order.
//
// The calling thread walks the starting pairs in order. A starting pair that does not grow
// is committed at once; each child of one that grows becomes a job for the workers. A job
// values its subtrees depth-first and records every pair in a trace. While a worker waits
// for work, a busy one hands off the shallowest work it has not started: the rest of its
// job's steps, else the children not yet started of the shallowest pair it is growing (the
// largest subtrees it holds). That work becomes a job of its own, and the trace keeps a
// hole where its trace belongs.
// The calling thread commits the traces in order, filling every hole with its job's trace,
// so the pairs reach the result list in the order of the search on one thread.
//
// Workers take queued jobs in the commit's order. The traces are bounded, so that memory
// does not grow with the size of the search: a job whose trace reaches a cut hands off all
// its work not started (as above, shallowest first) and ends, and while the done traces
// waiting for the commit pass a budget, a free worker takes only a job the commit reaches
// before all of them, and only the job the commit waits for hands off work.
#include "pairsift/parallel_extension.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "engine/thread_start.h"
#include "pairsift/sift_context.h"
#include "pairsift/row_sets.h"
#include "pairsift/subtree_job.h"

namespace pairsift {

namespace {

// Jobs from the starting pairs handed out and not yet committed, per worker; items (jobs
// and committed-as-is starting pairs) the walk runs ahead at most.
constexpr std::size_t kJobsAheadPerWorker = 4;
// Jobs per worker that the children of a growing starting pair are cut into.
constexpr std::size_t kJobsPerWorker = 4;
constexpr std::size_t kItemsAhead = 4096;
// A best value no set pair beats.
constexpr double kUnbeatable = std::numeric_limits<double>::infinity();

std::vector<int> x_of(const SetPair& pair) {
  return {pair.x_set.begin(), pair.x_set.begin() + pair.x_size};
}

std::vector<int> y_of(const SetPair& pair) {
  return {pair.y_set.begin(), pair.y_set.begin() + pair.y_size};
}

void load_pair(SetPair& pair, const std::vector<int>& x, const std::vector<int>& y) {
  std::copy(x.begin(), x.end(), pair.x_set.begin());
  std::copy(y.begin(), y.end(), pair.y_set.begin());
  pair.x_size = static_cast<int>(x.size());
  pair.y_size = static_cast<int>(y.size());
}

// Removes the attribute the step of the given kind added.
void drop_last(SetPair& pair, int kind) {
  if (kind == kXStep) {
    --pair.x_size;
  } else {
    --pair.y_size;
  }
}

// The best values committed so far (technique 4), as the commit last published them.
class PublishedBest {
 public:
  std::shared_ptr<const BestBySize> get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return best_;
  }
  void publish(const BestBySize& best) {
    auto copy = std::make_shared<const BestBySize>(best);
    std::lock_guard<std::mutex> guard(lock_);
    best_ = std::move(copy);
  }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const BestBySize> best_ = std::make_shared<const BestBySize>();
};

class WorkerPool;

// Records a worker's pairs as the job's trace, and, while a worker idles, hands off the
// shallowest work not yet started: first the job's own steps, then the children of the
// shallowest pair being grown.
class JobSink : public NodeSink {
 public:
  JobSink(Job& job, WorkerPool& pool) : job_(job), pool_(pool) {}
  void open(const SetPair& pair, const NodeRecord& node) override {
    const int attribute =
        node.kind == kXStep ? pair.x_set[pair.x_size - 1] : pair.y_set[pair.y_size - 1];
    if (node.joint_rows <= 0) throw std::logic_error("pairsift: a traced pair without rows");
    open_.push_back(job_.trace.size());
    TraceEntry entry;
    entry.increment = node.increment;
    entry.joint_rows = static_cast<std::uint32_t>(node.joint_rows);
    entry.accepted = node.accepted ? 1U : 0U;
    entry.side_rows =
        static_cast<std::uint32_t>(node.kind == kXStep ? node.x_rows : node.y_rows);
    entry.passes_pair_tests = node.passes_pair_tests ? 1U : 0U;
    entry.attribute = static_cast<std::uint32_t>(attribute);
    entry.x_step = node.kind == kXStep ? 1U : 0U;
    entry.end = 0;
    job_.trace.push_back(entry);
  }
  void close() override {
    job_.trace[open_.back()].end = static_cast<std::uint32_t>(job_.trace.size());
    open_.pop_back();
  }
  bool wants_split() override;
  int hand_off(std::vector<int> x, std::vector<int> y, const std::vector<int>& rows,
               double total, int depth, std::vector<ChildStep> steps) override;
  void place_hole(int hole) override;

  // The job's steps from this one on are not started yet.
  void set_next_step(std::size_t step) { next_step_ = step; }
  // The number of the job's own steps handed off, or -1.
  int steps_hole() const { return steps_hole_; }

 private:
  // Queues a job split off from this one and makes it the next hole.
  int split_off(std::shared_ptr<Job> job);

  Job& job_;
  WorkerPool& pool_;
  std::vector<std::size_t> open_;
  std::size_t next_step_ = 0;
  int steps_hole_ = -1;
};

// Worker threads taking jobs from one queue in the commit's order (a job split off comes
// before every job from later starting pairs), within the budget of traces waiting for the
// commit.
class WorkerPool {
 public:
  // backlog: the traced pairs done jobs may hold before free workers take only the job the
  // commit waits for. hands_back: whether the work a job hands off at its cut goes back to
  // the process that gave the job (a JobValuer's pool) instead of to this pool.
  WorkerPool(const SiftProblem& s, int threads, const PublishedBest& published,
             std::size_t backlog, bool hands_back = false)
      : s_(s), published_(published), backlog_limit_(backlog), hands_back_(hands_back) {
    workers_.resize(static_cast<std::size_t>(threads));
    for (SiftWorker& w : workers_) {
      w.pair.allocate(s.attributes.left_count, s.attributes.right_count);
    }
    // Threads the system refuses (a limit on processes or address space) are done without:
    // the others take every job, and standard error is told so. None at all ends the run.
    const mining::ThreadsStarted start = mining::start_threads(
        threads_, threads, [this](int w) { run(workers_[static_cast<std::size_t>(w)]); });
    try {
      mining::accept_started_workers(start, threads, std::cerr);
    } catch (...) {
      stop();
      throw;
    }
  }

  ~WorkerPool() { stop(); }

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a job; workers take the queued job that comes first in the commit's order.
  void submit(std::shared_ptr<Job> job) {
    std::lock_guard<std::mutex> guard(lock_);
    const CommitOrder order = job->order;
    queue_.emplace(order, std::move(job));
    update_takeable();
    work_ready_.notify_one();
  }

  // Waits until the job is done; rethrows what it threw. The commit waits for its jobs in
  // its order, so the job comes first among those not done: a free worker takes it even
  // while the backlog is over its budget, and only it may split while the backlog is.
  void wait(const Job& job) {
    std::unique_lock<std::mutex> guard(lock_);
    if (awaited_.load(std::memory_order_relaxed) != &job) {
      awaited_.store(&job, std::memory_order_relaxed);
      awaited_order_ = job.order;
      const bool could_take = takeable_;
      update_takeable();
      if (!could_take && takeable_) work_ready_.notify_one();
    }
    job_done_.wait(guard, [&] { return job.done; });
    if (job.error) std::rethrow_exception(job.error);
  }

  // The commit let go of the done trace of a job.
  void release(const Job& job, std::size_t traced) {
    std::lock_guard<std::mutex> guard(lock_);
    backlog_ -= std::min(traced, backlog_);
    done_.erase(job.order);
    const bool could_take = takeable_;
    update_takeable();
    if (!could_take && takeable_) work_ready_.notify_all();
  }

  // The trace length at which a job hands off the rest of its work.
  std::size_t trace_cut() const {
    return hands_back_ ? std::min(s_.sift.trace_cut, kHandedBackCut) : s_.sift.trace_cut;
  }

  bool hands_back() const { return hands_back_; }

  // Whether workers hand off work at every chance (set by tests).
  bool split_always() const { return s_.sift.split_always; }

  // Whether the job should hand off work: a worker waits and no queued job may be taken,
  // and what the job hands off could be taken: always while the backlog is within its
  // budget, else from the job the commit waits for. (Letting every job that comes before
  // the done ones split then costs more in the split-offs' set-up than it gains.)
  bool hungry_for(const Job& job) const {
    if (idle_.load(std::memory_order_relaxed) == 0 ||
        !nothing_to_take_.load(std::memory_order_relaxed)) {
      return false;
    }
    return !over_budget_.load(std::memory_order_relaxed) ||
           awaited_.load(std::memory_order_relaxed) == &job;
  }

 private:
  void run(SiftWorker& worker) {
    while (true) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> guard(lock_);
        idle_.fetch_add(1, std::memory_order_relaxed);
        work_ready_.wait(guard, [&] { return stopping_ || takeable_; });
        idle_.fetch_sub(1, std::memory_order_relaxed);
        if (stopping_) return;
        const auto taken = next_job();
        job = std::move(taken->second);
        queue_.erase(taken);
        update_takeable();
      }
      try {
        value(*job, worker);
      } catch (...) {
        job->error = std::current_exception();
      }
      std::lock_guard<std::mutex> guard(lock_);
      job->done = true;
      backlog_ += job->trace.size();
      done_.insert(job->order);
      update_takeable();
      job_done_.notify_all();
    }
  }

  // Sets whether a free worker may take the first queued job: always while the traces done
  // and waiting hold no more than the budget; past it, only a job the commit reaches before
  // every one of them (one that lets the commit go on; the job it waits for is one). Lock
  // held.
  void update_takeable() {
    const bool over = backlog_ > backlog_limit_;
    takeable_ = !queue_.empty() &&
                (!over || done_.empty() || queue_.begin()->first < *done_.begin() ||
                 awaited_queued() != queue_.end());
    over_budget_.store(over, std::memory_order_relaxed);
    nothing_to_take_.store(!takeable_, std::memory_order_relaxed);
  }

  // The job the commit waits for if it is queued, else the queue's end. Lock held.
  std::map<CommitOrder, std::shared_ptr<Job>>::iterator awaited_queued() {
    return awaited_order_.empty() ? queue_.end() : queue_.find(awaited_order_);
  }

  // The job a free worker takes: the one the commit waits for if it is queued, else the
  // first queued in the commit's order. Lock held, takeable_ set.
  std::map<CommitOrder, std::shared_ptr<Job>>::iterator next_job() {
    const auto awaited = awaited_queued();
    return awaited != queue_.end() ? awaited : queue_.begin();
  }

  void value(Job& job, SiftWorker& worker) {
    load_pair(worker.pair, job.x, job.y);
    BestBySize best;
    if (s_.sift.pruning_4) {
      if (s_.sift.worker_best_start == 0) best = *published_.get();
      if (s_.sift.worker_best_start == 2) best = BestBySize(kUnbeatable);
    }
    JobSink sink(job, *this);
    SubtreeSearch search(s_, worker, best, sink);
    SetPair& pair = worker.pair;
    // The steps' rows take the place the search of their parent would give them.
    std::vector<int>& rows = worker.level(job.depth - 1).joint;
    // The sink may hand off the steps not yet started: the loop then ends early.
    for (std::size_t i = 0; i < job.steps.size(); ++i) {
      const ChildStep step = job.steps[i];
      search.restrict_rows(*job.parent_rows, step.attribute, rows);
      if (rows.empty()) continue;
      sink.set_next_step(i + 1);
      if (step.kind == kXStep) {
        pair.x_set[pair.x_size++] = step.attribute;
      } else {
        pair.y_set[pair.y_size++] = step.attribute;
      }
      search.extend(step.x_position, step.y_position, step.kind, rows, step.x_rows,
                    step.y_rows, job.total, job.depth);
      drop_last(pair, step.kind);
    }
    if (sink.steps_hole() >= 0) sink.place_hole(sink.steps_hole());
    // Only the trace waits for the commit.
    job.parent_rows.reset();
    std::vector<ChildStep>().swap(job.steps);
  }

  void stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
      work_ready_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  friend class JobSink;

  const SiftProblem& s_;
  const PublishedBest& published_;
  const std::size_t backlog_limit_;
  const bool hands_back_;
  std::vector<SiftWorker> workers_;
  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::map<CommitOrder, std::shared_ptr<Job>> queue_;
  // The jobs done and not yet let go by the commit, and the pairs their traces hold.
  std::set<CommitOrder> done_;
  std::size_t backlog_ = 0;
  bool takeable_ = false;  // see update_takeable
  bool stopping_ = false;
  // The place in the commit's order of the job the commit waits for, or waited for last.
  CommitOrder awaited_order_;
  // Read without the lock by workers deciding whether to hand off work. The job the commit
  // waits for, or waited for last, is compared, never followed: it may be gone.
  std::atomic<const Job*> awaited_{nullptr};
  std::atomic<int> idle_{0};
  std::atomic<bool> nothing_to_take_{true};
  std::atomic<bool> over_budget_{false};
};

bool JobSink::wants_split() {
  // Once the trace reaches the cut, everything not started is handed off.
  if (!job_.cut && job_.trace.size() >= pool_.trace_cut()) job_.cut = true;
  if (!job_.cut && !pool_.hungry_for(job_) && !pool_.split_always()) return false;
  if (next_step_ >= job_.steps.size()) return true;
  // The job's own steps not yet started are the shallowest work it has.
  auto job = std::make_shared<Job>();
  job->x = job_.x;
  job->y = job_.y;
  job->parent_rows = job_.parent_rows;
  job->total = job_.total;
  job->depth = job_.depth;
  job->x_rows = job_.x_rows;
  job->y_rows = job_.y_rows;
  job->steps.assign(job_.steps.begin() + static_cast<std::ptrdiff_t>(next_step_),
                    job_.steps.end());
  job_.steps.resize(next_step_);
  steps_hole_ = split_off(std::move(job));
  return false;
}

int JobSink::hand_off(std::vector<int> x, std::vector<int> y, const std::vector<int>& rows,
                      double total, int depth, std::vector<ChildStep> steps) {
  auto job = std::make_shared<Job>();
  job->x = std::move(x);
  job->y = std::move(y);
  job->parent_rows = std::make_shared<const std::vector<int>>(rows);
  job->total = total;
  job->depth = depth;
  // A Y step carries the parent's X count, an X step its Y count.
  for (const ChildStep& step : steps) {
    if (step.kind == kXStep) {
      job->y_rows = step.y_rows;
    } else {
      job->x_rows = step.x_rows;
    }
  }
  job->steps = std::move(steps);
  return split_off(std::move(job));
}

int JobSink::split_off(std::shared_ptr<Job> job) {
  const int hole = static_cast<int>(job_.holes.size());
  job->order = job_.order;
  job->order.push_back(-1 - static_cast<std::int64_t>(hole));
  job_.holes.push_back(job);
  if (job_.cut && pool_.hands_back()) {
    job->handed_back = true;
  } else {
    pool_.submit(std::move(job));
  }
  return hole;
}

void JobSink::place_hole(int hole) {
  TraceEntry entry;
  entry.increment = 0.0;
  entry.joint_rows = 0;
  entry.accepted = 0;
  entry.side_rows = 0;
  entry.passes_pair_tests = 0;
  entry.attribute = static_cast<std::uint32_t>(hole);
  entry.x_step = 0;
  entry.end = static_cast<std::uint32_t>(job_.trace.size() + 1);
  job_.trace.push_back(entry);
}

// One item of the walk over the starting pairs, in order: a console mark, a starting pair
// valued here, or a job for a child of a starting pair that grows.
struct Item {
  int mark = -1;
  int x = 0;
  int y = 0;
  NodeRecord node;
  std::shared_ptr<Job> job;
  bool ends_unit = false;  // the last item of a starting pair and its subtree
};

// Walks the starting pairs in order.
class StartingPairs {
 public:
  StartingPairs(const SiftProblem& s, int workers, const SiftControl* control)
      : s_(s), workers_(static_cast<std::size_t>(workers)), search_(s, worker_, unused_best_, no_sink_) {
    if (control != nullptr) skip_ = control->resume_units;
    worker_.pair.allocate(s.attributes.left_count, s.attributes.right_count);
  }

  // The next item, or false when the walk is done.
  bool next(Item& item) {
    item = Item{};
    if (child_ < children_.size()) {
      item.job = std::move(children_[child_++]);
      item.ends_unit = child_ == children_.size();
      return true;
    }
    const mining::AttributePartition& p = s_.attributes;
    SetPair& pair = worker_.pair;
    // Every left attribute number has its mark; those present in no row start nothing.
    while (number_ < s_.ids.left_count) {
      if (!entered_) {
        item.mark = number_;
        if (i_ < p.left_count && s_.ids.numbers[p.left_attributes[i_]] == number_) {
          entered_ = true;
          j_ = 0;
          pair.x_set[0] = p.left_attributes[i_];
          pair.x_size = 1;
        } else {
          ++number_;
        }
        return true;
      }
      const int x = p.left_attributes[i_];
      // Only a pair that shares a row can have a positive value.
      const PairwiseRow values = s_.sift.pairwise_mi.row(x);
      while (j_ < values.size) {
        const int k = j_++;
        if (!(values.values[k] > 0)) continue;
        const int j = values.column(k);
        const int y = p.right_attributes[j];
        const std::size_t joint_index = start_++;
        if (s_.sift.excluded_id(x) || s_.sift.excluded_id(y) || unit_++ < skip_) continue;
        pair.y_set[0] = y;
        pair.y_size = 1;
        item.node = search_.value(i_, j, kStartingPair, s_.sift.starting_joint_rows[joint_index],
                                  present_count(s_, x), present_count(s_, y), 0.0, false);
        item.x = x;
        item.y = y;
        if (grows(s_, pair, item.node)) make_children(item.node, x, y);
        item.ends_unit = child_ == children_.size();
        return true;
      }
      entered_ = false;
      ++i_;
      ++number_;
    }
    return false;
  }

 private:
  // The jobs of the children of a growing starting pair: Y steps, then X steps.
  void make_children(const NodeRecord& node, int x, int y) {
    const mining::AttributePartition& p = s_.attributes;
    SetPair& pair = worker_.pair;
    auto shared_rows = std::make_shared<std::vector<int>>();
    std::vector<int>& rows = *shared_rows;
    if (s_.sift.plain_counts) {
      mining::intersect_rows(present_rows(s_, x), present_rows(s_, y), rows);
    } else {
      intersect_present(s_, x, y, rows);
    }
    std::vector<ChildStep> steps;
    std::vector<int> positions;
    for (const bool x_step : {false, true}) {
      const std::vector<int>& side = x_step ? p.left_attributes : p.right_attributes;
      if (!side_may_grow(1, x_step ? s_.sift.max_x : s_.sift.max_y)) continue;
      search_.grow_candidates(rows, side, (x_step ? node.x_position : node.y_position) + 1,
                              positions);
      for (int position : positions) {
        ChildStep step;
        step.kind = x_step ? kXStep : kYStep;
        step.attribute = side[position];
        step.x_position = x_step ? position : node.x_position;
        step.y_position = x_step ? node.y_position : position;
        step.x_rows = x_step ? 0 : node.x_rows;
        step.y_rows = x_step ? node.y_rows : 0;
        steps.push_back(step);
      }
    }
    // Runs of steps, so that each worker gets a few jobs: the split-off of subtrees balances
    // what the runs do not.
    const std::size_t run = std::max<std::size_t>(1, steps.size() / (kJobsPerWorker * workers_));
    children_.clear();
    child_ = 0;
    ++growing_;
    for (std::size_t first = 0; first < steps.size(); first += run) {
      auto job = std::make_shared<Job>();
      job->x = x_of(pair);
      job->y = y_of(pair);
      job->parent_rows = shared_rows;
      job->total = 0.0 + node.increment;
      job->depth = 1;
      job->x_rows = node.x_rows;
      job->y_rows = node.y_rows;
      job->steps.assign(steps.begin() + static_cast<std::ptrdiff_t>(first),
                        steps.begin() + static_cast<std::ptrdiff_t>(std::min(first + run, steps.size())));
      job->order = {growing_, static_cast<std::int64_t>(children_.size())};
      children_.push_back(std::move(job));
    }
  }

  const SiftProblem& s_;
  const std::size_t workers_;
  SiftWorker worker_;
  BestBySize unused_best_;
  class : public NodeSink {
   public:
    void open(const SetPair&, const NodeRecord&) override {}
    void close() override {}
  } no_sink_;
  SubtreeSearch search_;
  int number_ = 0;        // left attribute number of the current mark
  int i_ = 0;             // position of the next present left attribute
  int j_ = 0;             // next entry of its row of pairwise values to try
  bool entered_ = false;  // the mark of number_ is handed out, and it is present (at i_)
  std::size_t start_ = 0;  // next entry of starting_joint_rows
  long long skip_ = 0;     // units an earlier run committed (passed over)
  long long unit_ = 0;     // units met so far
  std::vector<std::shared_ptr<Job>> children_;
  std::size_t child_ = 0;
  std::int64_t growing_ = 0;  // starting pairs grown so far
};

// Commits items and traces in order, deciding every pair of a trace again with the true
// best values.
class OrderedCommit {
 public:
  OrderedCommit(SiftContext& s, const SiftProblem& problem, ExtensionOutcome& outcome,
                PublishedBest& published, WorkerPool* pool)
      : s_(s),
        problem_(problem),
        outcome_(outcome),
        published_(published),
        pool_(pool),
        commit_(s),
        search_(problem, worker_, s.best_by_size, commit_) {
    worker_.pair.allocate(s.attributes.left_count, s.attributes.right_count);
  }

  // Counts the last left position as done on the progress meter.
  void finish() { commit_.finish(); }
  // See CommitSink::end_unit.
  bool end_unit() { return commit_.end_unit(); }

  void commit(const Item& item) {
    if (item.mark >= 0) {
      commit_.start_left_position(item.mark);
      return;
    }
    if (!item.job) {
      SetPair& pair = worker_.pair;
      pair.x_set[0] = item.x;
      pair.y_set[0] = item.y;
      pair.x_size = 1;
      pair.y_size = 1;
      commit_.open(pair, item.node);
      return;
    }
    load_pair(worker_.pair, item.job->x, item.job->y);
    best_changed_ = false;
    replay_job(*item.job);
    if (best_changed_) published_.publish(s_.best_by_size);
  }

 private:
  // A job's holes all come after its own pairs (a split-off takes the rest of a loop, and
  // every loop shallower than it has nothing left), so its trace is committed and let go
  // before the jobs of the holes it reached are: a chain of split-offs does not keep every
  // trace of the chain until the last is committed.
  void replay_job(Job& job) {
    if (pool_ != nullptr) pool_->wait(job);
    if (job.cut) ++outcome_.jobs_cut;
    std::vector<std::shared_ptr<Job>> reached;
    reached_holes_ = &reached;
    for (std::size_t c = 0; c < job.trace.size(); c = job.trace[c].end) {
      replay(job, c, job.depth, job.total, job.x_rows, job.y_rows);
    }
    reached_holes_ = nullptr;
    const std::size_t traced = job.trace.size();
    std::deque<TraceEntry>().swap(job.trace);
    if (pool_ != nullptr) pool_->release(job, traced);
    std::vector<std::shared_ptr<Job>>().swap(job.holes);
    for (std::shared_ptr<Job>& hole : reached) {
      load_pair(worker_.pair, hole->x, hole->y);
      replay_job(*hole);
      hole.reset();
    }
  }

  // Commits the pair of entry k, which a parent whose accumulated value is acc and whose
  // sides hold x_rows and y_rows rows made, and its subtree.
  void replay(Job& job, std::size_t k, int depth, double acc, int x_rows, int y_rows) {
    const TraceEntry& entry = job.trace[k];
    if (entry.is_hole()) {
      reached_holes_->push_back(job.holes[static_cast<std::size_t>(entry.attribute)]);
      return;
    }
    if (!reached_holes_->empty()) throw std::logic_error("pairsift: a pair traced after a hole");
    SetPair& pair = worker_.pair;
    const int attribute = static_cast<int>(entry.attribute);
    const int side_rows = static_cast<int>(entry.side_rows);
    if (entry.kind() == kXStep) {
      pair.x_set[pair.x_size++] = attribute;
    } else {
      pair.y_set[pair.y_size++] = attribute;
    }
    const mining::AttributePartition& p = problem_.attributes;
    NodeRecord node;
    node.kind = entry.kind();
    node.increment = entry.increment;
    node.parent_total = acc;
    node.joint_rows = static_cast<int>(entry.joint_rows);
    node.x_rows = entry.kind() == kXStep ? side_rows : x_rows;
    node.y_rows = entry.kind() == kYStep ? side_rows : y_rows;
    node.passes_pair_tests = entry.passes_pair_tests != 0;
    // Each side is a run of consecutive attribute ids, and its last attribute the one
    // added last.
    node.x_position = pair.x_set[pair.x_size - 1] - p.left_attributes[0];
    node.y_position = pair.y_set[pair.y_size - 1] - p.right_attributes[0];
    node.accepted = node.passes_pair_tests;
    if (node.accepted && size_test_applies(problem_, pair)) {
      const double total = node.increment + acc;
      node.accepted = total > s_.best_by_size.get(pair.x_size, pair.y_size);
      if (node.accepted) {
        s_.best_by_size.set(pair.x_size, pair.y_size, total);
        best_changed_ = true;
      }
    }
    const bool worker_accepted = entry.accepted != 0;
    if (node.accepted != worker_accepted) ++outcome_.pairs_decided_again;
    commit_.open(pair, node);
    if (grows(problem_, pair, node)) {
      const double total = acc + node.increment;
      if (worker_accepted) {
        for (std::size_t c = k + 1; c < entry.end; c = job.trace[c].end) {
          replay(job, c, depth + 1, total, node.x_rows, node.y_rows);
        }
      } else {
        // The worker turned this pair down with other best values: grow it here.
        ++outcome_.subtrees_revalued;
        best_changed_ = true;
        const std::vector<int> rows = search_.pair_rows();
        search_.grow(node, rows, total, depth);
      }
    }
    drop_last(pair, node.kind);
  }

  SiftContext& s_;
  const SiftProblem& problem_;
  ExtensionOutcome& outcome_;
  PublishedBest& published_;
  WorkerPool* pool_;  // null: the jobs come valued from a distribution
  CommitSink commit_;
  SiftWorker worker_;
  SubtreeSearch search_;
  bool best_changed_ = false;
  // The holes reached so far by the replay of the job being committed, in order.
  std::vector<std::shared_ptr<Job>>* reached_holes_ = nullptr;
};

// The search with the walk's jobs valued where the distribution says: the walk is cut
// into chunks of its items up to and including a job, and each chunk is committed here,
// in order, once its job comes back valued.
ExtensionOutcome seed_distributed(SiftContext& s, const TaskDistribution& distribution) {
  const SiftProblem problem = problem_of(s);
  ExtensionOutcome outcome;
  PublishedBest published;  // read by no worker: a job carries the values it starts from
  StartingPairs walk(problem, std::max(distribution.threads, 1), s.control);
  OrderedCommit commit(s, problem, outcome, published, nullptr);
  std::deque<std::vector<Item>> chunks;  // given out, not yet committed
  struct Stopped {};
  const JobSource next = [&](std::shared_ptr<Job>& job) {
    job.reset();
    std::vector<Item> chunk;
    Item item;
    while (!job && walk.next(item)) {
      job = item.job;
      chunk.push_back(std::move(item));
    }
    if (chunk.empty()) return false;
    chunks.push_back(std::move(chunk));
    return true;
  };
  const JobCommit take = [&](const std::shared_ptr<Job>& job) {
    if (chunks.empty()) throw std::logic_error("pairsift: a job committed twice");
    const std::vector<Item> chunk = std::move(chunks.front());
    chunks.pop_front();
    if (chunk.back().job != job || (job && !job->done)) {
      throw std::logic_error("pairsift: a job committed out of order");
    }
    for (const Item& item : chunk) {
      commit.commit(item);
      if (item.ends_unit && commit.end_unit()) throw Stopped{};
    }
  };
  try {
    distribution.run(next, take);
  } catch (const Stopped&) {
    // Jobs given out and not committed are dropped.
    outcome.stopped = true;
    return outcome;
  }
  commit.finish();
  return outcome;
}

}  // namespace

// A pool of this process's threads that values whole jobs given from elsewhere.
struct JobValuer::Pool {
  Pool(const SiftProblem& s, int threads)
      : problem(s),
        workers(problem, threads, published, std::numeric_limits<std::size_t>::max(), true) {}
  const SiftProblem problem;  // the workers keep a reference
  PublishedBest published;
  // A valuer's jobs are let go of as soon as they are done: no backlog to bound.
  WorkerPool workers;
  std::mutex lock;
  CommitOrder published_order;  // the job whose best values were published last
};

JobValuer::JobValuer(const SiftProblem& s, int threads)
    : pool_(std::make_unique<Pool>(s, std::max(threads, 1))) {}

JobValuer::~JobValuer() = default;

void JobValuer::value(const std::shared_ptr<Job>& job, const BestBySize& best) {
  {
    // Jobs come in the commit's order: the values of a later one are the later commit's,
    // no higher than the true ones of every job given out before it and not yet committed.
    std::lock_guard<std::mutex> guard(pool_->lock);
    if (pool_->published_order.empty() || pool_->published_order < job->order) {
      pool_->published.publish(best);
      pool_->published_order = job->order;
    }
  }
  pool_->workers.submit(job);
  std::vector<Job*> valued{job.get()};
  for (std::size_t k = 0; k < valued.size(); ++k) {
    Job& done = *valued[k];
    pool_->workers.wait(done);
    pool_->workers.release(done, done.trace.size());
    for (const std::shared_ptr<Job>& hole : done.holes) {
      if (!hole->handed_back) valued.push_back(hole.get());
    }
  }
}

ExtensionOutcome seed_in_parallel(SiftContext& s, int threads) {
  if (s.control != nullptr && s.control->distribute) {
    return seed_distributed(s, s.control->distribute);
  }
  const SiftProblem problem = problem_of(s);
  ExtensionOutcome outcome;
  PublishedBest published;
  WorkerPool pool(problem, threads, published, problem.sift.trace_backlog);
  StartingPairs walk(problem, threads, s.control);
  OrderedCommit commit(s, problem, outcome, published, &pool);

  const std::size_t jobs_limit = kJobsAheadPerWorker * static_cast<std::size_t>(threads);
  std::deque<Item> ahead;
  std::size_t jobs_ahead = 0;
  bool walk_done = false;
  while (true) {
    while (!walk_done && jobs_ahead < jobs_limit && ahead.size() < kItemsAhead) {
      Item item;
      if (!walk.next(item)) {
        walk_done = true;
        break;
      }
      if (item.job) {
        pool.submit(item.job);
        ++jobs_ahead;
      }
      ahead.push_back(std::move(item));
    }
    if (ahead.empty()) break;
    const Item item = std::move(ahead.front());
    ahead.pop_front();
    if (item.job) --jobs_ahead;
    commit.commit(item);
    if (item.ends_unit && commit.end_unit()) {
      // Jobs handed out and not committed are dropped with the pool.
      outcome.stopped = true;
      return outcome;
    }
  }
  commit.finish();
  return outcome;
}

}  // namespace pairsift
