// Problem, jobs and valued traces in byte form, and the distributed parallel search.
#include "pairsift/subtree_transfer.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/input_error.h"
#include "engine/row_lists.h"
#include "engine/table_transfer.h"
#include "engine/transport.h"
#include "engine/value_domains.h"
#include "pairsift/parallel_extension.h"
#include "pairsift/row_sets.h"
#include "pairsift/subtree_job.h"

namespace pairsift {

namespace {

// Chunks (one job each) handed out and not yet committed, per valuing thread of the run.
constexpr std::size_t kChunksInFlightPerThread = 4;

// Flags of a traced pair in byte form.
constexpr unsigned char kAccepted = 1;
constexpr unsigned char kPassesPairTests = 2;
constexpr unsigned char kXStepFlag = 4;
constexpr unsigned char kHoleFlag = 8;

// The largest value a 31-bit field of a traced pair holds.
constexpr std::uint64_t kField = (std::uint64_t{1} << 31) - 1;

[[noreturn]] void broken(const char* what) {
  throw mining::InputError(std::string("a message of the run holds a broken ") + what);
}

// Counts in seven-bit groups, low first, the high bit set on every byte but the last:
// the counts of a trace are mostly small.
void put_count(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>(static_cast<unsigned char>(n) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

std::uint64_t get_count(mining::ByteReader& in) {
  std::uint64_t n = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const auto byte = in.get<unsigned char>();
    n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return n;
  }
  broken("count");
}

std::uint32_t get_field(mining::ByteReader& in) {
  const std::uint64_t n = get_count(in);
  if (n > kField) broken("traced pair");
  return static_cast<std::uint32_t>(n);
}

void put_best(mining::ByteWriter& out, std::string& bytes, const BestBySize& best) {
  put_count(bytes, static_cast<std::uint64_t>(best.x_sizes()));
  for (int x = 0; x < best.x_sizes(); ++x) {
    put_count(bytes, static_cast<std::uint64_t>(best.y_sizes(x)));
    for (int y = 0; y < best.y_sizes(x); ++y) out.put<double>(best.get(x, y));
  }
}

BestBySize get_best(mining::ByteReader& in) {
  BestBySize best;
  const std::uint64_t xs = get_count(in);
  if (xs > kField) broken("task");
  for (std::uint64_t x = 0; x < xs; ++x) {
    const std::uint64_t ys = get_count(in);
    if (ys > kField) broken("task");
    for (std::uint64_t y = 0; y < ys; ++y) {
      best.set(static_cast<int>(x), static_cast<int>(y), in.get<double>());
    }
  }
  return best;
}

void put_pair_of(mining::ByteWriter& out, const Job& job) {
  out.put_list(job.x);
  out.put_list(job.y);
  out.put<double>(job.total);
  out.put<int>(job.depth);
  out.put<int>(job.x_rows);
  out.put<int>(job.y_rows);
}

void get_pair_of(mining::ByteReader& in, Job& job) {
  in.get_list(job.x);
  in.get_list(job.y);
  job.total = in.get<double>();
  job.depth = in.get<int>();
  job.x_rows = in.get<int>();
  job.y_rows = in.get<int>();
  if (job.depth < 1 || job.x_rows < 0 || job.y_rows < 0) broken("task");
}

// The steps of a job's children: a count, then each step's kind, attribute, positions and
// row counts.
void put_steps(mining::ByteWriter& out, const std::vector<ChildStep>& steps) {
  out.put<std::uint64_t>(steps.size());
  for (const ChildStep& step : steps) {
    out.put<int>(step.kind);
    out.put<int>(step.attribute);
    out.put<int>(step.x_position);
    out.put<int>(step.y_position);
    out.put<int>(step.x_rows);
    out.put<int>(step.y_rows);
  }
}

// Reads steps of a job of the problem's partition.
void get_steps(mining::ByteReader& in, const mining::AttributePartition& p,
               std::vector<ChildStep>& steps) {
  const std::uint64_t count = in.get<std::uint64_t>();
  if (count > static_cast<std::uint64_t>(p.left_count + p.right_count)) broken("task");
  steps.resize(static_cast<std::size_t>(count));
  for (ChildStep& step : steps) {
    step.kind = in.get<int>();
    step.attribute = in.get<int>();
    step.x_position = in.get<int>();
    step.y_position = in.get<int>();
    step.x_rows = in.get<int>();
    step.y_rows = in.get<int>();
    if ((step.kind != kXStep && step.kind != kYStep) || step.x_position < 0 ||
        step.x_position >= p.left_count || step.y_position < 0 ||
        step.y_position >= p.right_count) {
      broken("task");
    }
  }
}

// The rows of a job's parent pair: a count, then the first row and the gaps between rows.
void put_rows(std::string& out, const std::vector<int>& rows) {
  put_count(out, rows.size());
  int last = -1;
  for (const int r : rows) {
    put_count(out, static_cast<std::uint64_t>(r - last - 1));
    last = r;
  }
}

// Reads rows put_rows wrote: ascending, each below row_count.
std::shared_ptr<const std::vector<int>> get_rows(mining::ByteReader& in, std::size_t row_count) {
  const std::uint64_t count = get_count(in);
  if (count > row_count) broken("task");
  auto rows = std::make_shared<std::vector<int>>();
  rows->reserve(static_cast<std::size_t>(count));
  std::uint64_t next = 0;  // the least row the next one can be
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t r = next + get_count(in);
    if (r < next || r >= row_count) broken("task");
    rows->push_back(static_cast<int>(r));
    next = r + 1;
  }
  return rows;
}

// Checks the parent pair of a job handed back: its sides within the partition's lists, and
// a depth the pair can have.
void check_parent(const SiftProblem& problem, const Job& job) {
  const mining::AttributePartition& p = problem.attributes;
  const auto within = [](const std::vector<int>& side, int first, int count) {
    return !side.empty() && side.size() <= static_cast<std::size_t>(count) &&
           std::all_of(side.begin(), side.end(),
                       [&](int a) { return a >= first && a < first + count; });
  };
  if (!within(job.x, 0, p.left_count) || !within(job.y, p.left_count, p.right_count) ||
      job.depth > p.left_count + p.right_count) {
    broken("task");
  }
}

// Reads a valued job into job; adds the pairs it and its split-offs traced to pairs, and
// appends the split-offs handed back, unvalued, to handed_back (their order set from job's).
void get_valued(mining::ByteReader& in, const SiftProblem& problem, Job& job,
                std::uint64_t& pairs, std::vector<std::shared_ptr<Job>>& handed_back) {
  job.cut = in.get<unsigned char>() != 0;
  const std::uint64_t size = get_count(in);
  if (size > kField) broken("trace");
  job.trace.clear();
  std::uint64_t holes_placed = 0;
  for (std::uint64_t k = 0; k < size; ++k) {
    const auto flags = in.get<unsigned char>();
    TraceEntry entry;
    entry.increment = 0.0;
    entry.accepted = (flags & kAccepted) != 0 ? 1U : 0U;
    entry.passes_pair_tests = (flags & kPassesPairTests) != 0 ? 1U : 0U;
    entry.x_step = (flags & kXStepFlag) != 0 ? 1U : 0U;
    if ((flags & kHoleFlag) != 0) {
      entry.joint_rows = 0;
      entry.side_rows = 0;
      entry.attribute = get_field(in);
      entry.end = static_cast<std::uint32_t>(k + 1);
      holes_placed = std::max<std::uint64_t>(holes_placed, entry.attribute + std::uint64_t{1});
    } else {
      entry.increment = in.get<double>();
      entry.joint_rows = get_field(in);
      entry.side_rows = get_field(in);
      entry.attribute = get_field(in);
      const std::uint64_t end = k + 1 + get_count(in);
      if (entry.joint_rows == 0 || end > size) broken("trace");
      entry.end = static_cast<std::uint32_t>(end);
      ++pairs;
    }
    job.trace.push_back(entry);
  }
  const std::uint64_t holes = get_count(in);
  if (holes < holes_placed || holes > size + 1) broken("trace");
  job.holes.clear();
  for (std::uint64_t h = 0; h < holes; ++h) {
    auto hole = std::make_shared<Job>();
    get_pair_of(in, *hole);
    hole->order = job.order;
    hole->order.push_back(-1 - static_cast<std::int64_t>(h));
    if (in.get<unsigned char>() != 0) {
      // Handed back: the job that values it is made here and handed out again.
      hole->handed_back = true;
      get_steps(in, problem.attributes, hole->steps);
      hole->parent_rows = get_rows(in, problem.table.rows.size());
      check_parent(problem, *hole);
      handed_back.push_back(hole);
    } else {
      get_valued(in, problem, *hole, pairs, handed_back);
    }
    job.holes.push_back(std::move(hole));
  }
  job.handed_back = false;
  job.done = true;
}

}  // namespace

std::string encode_sift_problem(const SiftContext& s, int threads) {
  std::string bytes;
  mining::ByteWriter out(bytes);
  out.put<int>(threads);
  mining::put_table(out, s.table);
  out.put<int>(s.ids.left_count);
  out.put<int>(s.ids.attribute_count);
  out.put_list(s.ids.numbers);
  out.put<int>(s.ids.left_ids);
  out.put_list(s.attributes.categorical_attributes);
  const SiftState& sift = s.sift;
  for (const bool flag : {sift.pruning_1, sift.pruning_2, sift.pruning_3, sift.pruning_4,
                          sift.grow_all, sift.rank_set, sift.plain_counts, sift.split_always}) {
    out.put<unsigned char>(flag ? 1 : 0);
  }
  out.put<int>(sift.l);
  out.put<int>(sift.r);
  out.put<int>(sift.max_x);
  out.put<int>(sift.max_y);
  out.put_list(sift.excluded);
  out.put<int>(sift.worker_best_start);
  out.put<std::uint64_t>(sift.trace_cut);
  out.put<double>(sift.pairwise_max);
  out.put<double>(sift.pairwise_mean);
  out.put<double>(sift.pairwise_sd);
  out.put<long long>(sift.average_row_length);
  // The pairwise values row by row, as the table keeps them (a full row lists every column).
  const PairwiseTable& pairwise = sift.pairwise_mi;
  out.put<int>(pairwise.left_count());
  out.put<int>(pairwise.right_count());
  out.put<unsigned char>(pairwise.full() ? 1 : 0);
  for (int x = 0; x < pairwise.left_count(); ++x) {
    const PairwiseRow row = pairwise.row(x);
    out.put<std::uint64_t>(static_cast<std::uint64_t>(row.size));
    for (int k = 0; k < row.size; ++k) {
      out.put<int>(row.column(k));
      out.put<double>(row.values[k]);
    }
  }
  return bytes;
}

int decode_sift_problem(const std::string& bytes, SiftContext& s) {
  mining::ByteReader in(bytes);
  const int threads = in.get<int>();
  mining::get_table(in, mining::RowForm::kTransactions, s.table);
  AttributeIds& ids = s.ids;
  ids.left_count = in.get<int>();
  ids.attribute_count = in.get<int>();
  in.get_list(ids.numbers);
  ids.left_ids = in.get<int>();
  ids.indexed = true;
  if (ids.left_ids < 0 || ids.left_ids > ids.id_count()) broken("problem");
  for (std::size_t r = 0; r < s.table.rows.size(); ++r) {
    const auto row = s.table.rows[r];
    for (std::size_t k = 1; k < row.size(); ++k) {
      if (!(row[k] >= 0 && row[k] < ids.id_count())) broken("table");
    }
  }
  s.partition_by_count();
  in.get_list(s.attributes.categorical_attributes);
  s.attributes.categorical_count = static_cast<int>(s.attributes.categorical_attributes.size());
  SiftState& sift = s.sift;
  for (bool* flag : {&sift.pruning_1, &sift.pruning_2, &sift.pruning_3, &sift.pruning_4,
                     &sift.grow_all, &sift.rank_set, &sift.plain_counts, &sift.split_always}) {
    *flag = in.get<unsigned char>() != 0;
  }
  sift.l = in.get<int>();
  sift.r = in.get<int>();
  sift.max_x = in.get<int>();
  sift.max_y = in.get<int>();
  in.get_list(sift.excluded);
  if (!sift.excluded.empty() && sift.excluded.size() != static_cast<std::size_t>(ids.id_count())) {
    broken("problem");
  }
  sift.worker_best_start = in.get<int>();
  sift.trace_cut = static_cast<std::size_t>(in.get<std::uint64_t>());
  sift.pairwise_max = in.get<double>();
  sift.pairwise_mean = in.get<double>();
  sift.pairwise_sd = in.get<double>();
  sift.average_row_length = in.get<long long>();
  const int left = in.get<int>();
  const int right = in.get<int>();
  const bool full = in.get<unsigned char>() != 0;
  if (left != s.attributes.left_count || right != s.attributes.right_count) broken("problem");
  sift.pairwise_mi.reset(left, right);
  for (int x = 0; x < left; ++x) {
    const std::uint64_t size = in.get<std::uint64_t>();
    if (size > static_cast<std::uint64_t>(right)) broken("problem");
    int last = -1;
    for (std::uint64_t k = 0; k < size; ++k) {
      const int column = in.get<int>();
      if (column <= last || column >= right) broken("problem");
      last = column;
      sift.pairwise_mi.add(column, in.get<double>());
    }
    sift.pairwise_mi.end_row();
  }
  sift.pairwise_mi.finish(full ? PairwiseForm::kFull : PairwiseForm::kSparse);
  if (!in.done()) broken("problem");
  // What the set-up builds from the table.
  mining::build_transaction_domains(s.table, ids.id_count(), s.domains);
  build_row_bitsets(s);
  return threads;
}

std::string encode_task(const Job* job, const BestBySize& best) {
  std::string bytes;
  if (job == nullptr) return bytes;
  mining::ByteWriter out(bytes);
  out.put_list(job->order);
  put_pair_of(out, *job);
  put_steps(out, job->steps);
  put_best(out, bytes, best);
  // A job of the walk finds its rows again from its starting pair; work handed back
  // carries them.
  out.put<unsigned char>(job->handed_back ? 1 : 0);
  if (job->handed_back) put_rows(bytes, *job->parent_rows);
  return bytes;
}

std::shared_ptr<Job> decode_task(const SiftProblem& s, const std::string& bytes,
                                 BestBySize& best) {
  if (bytes.empty()) return nullptr;
  mining::ByteReader in(bytes);
  auto job = std::make_shared<Job>();
  in.get_list(job->order);
  get_pair_of(in, *job);
  if (job->order.empty()) broken("task");
  check_parent(s, *job);
  get_steps(in, s.attributes, job->steps);
  best = get_best(in);
  if (in.get<unsigned char>() != 0) {
    job->parent_rows = get_rows(in, s.table.rows.size());
  } else {
    // A job of the walk grows the children of a starting pair, whose rows are found as the
    // walk finds them.
    if (job->x.size() != 1 || job->y.size() != 1 || job->depth != 1) broken("task");
    auto rows = std::make_shared<std::vector<int>>();
    if (s.sift.plain_counts) {
      mining::intersect_rows(present_rows(s, job->x[0]), present_rows(s, job->y[0]), *rows);
    } else {
      intersect_present(s, job->x[0], job->y[0], *rows);
    }
    job->parent_rows = std::move(rows);
  }
  if (!in.done()) broken("task");
  return job;
}

void encode_valued(const Job& job, std::string& out) {
  mining::ByteWriter w(out);
  w.put<unsigned char>(job.cut ? 1 : 0);
  put_count(out, job.trace.size());
  for (std::size_t k = 0; k < job.trace.size(); ++k) {
    const TraceEntry& entry = job.trace[k];
    unsigned char flags = 0;
    if (entry.accepted != 0) flags |= kAccepted;
    if (entry.passes_pair_tests != 0) flags |= kPassesPairTests;
    if (entry.x_step != 0) flags |= kXStepFlag;
    if (entry.is_hole()) {
      w.put<unsigned char>(flags | kHoleFlag);
      put_count(out, entry.attribute);
      continue;
    }
    w.put<unsigned char>(flags);
    w.put<double>(entry.increment);
    put_count(out, entry.joint_rows);
    put_count(out, entry.side_rows);
    put_count(out, entry.attribute);
    put_count(out, entry.end - k - 1);  // the pairs of its subtree
  }
  put_count(out, job.holes.size());
  for (const std::shared_ptr<Job>& hole : job.holes) {
    put_pair_of(w, *hole);
    w.put<unsigned char>(hole->handed_back ? 1 : 0);
    if (hole->handed_back) {
      put_steps(w, hole->steps);
      put_rows(out, *hole->parent_rows);
    } else {
      encode_valued(*hole, out);
    }
  }
}

std::uint64_t decode_valued(const std::string& bytes, const SiftProblem& problem, Job& job,
                            std::vector<std::shared_ptr<Job>>& handed_back) {
  mining::ByteReader in(bytes);
  std::uint64_t pairs = 0;
  get_valued(in, problem, job, pairs, handed_back);
  if (!in.done()) broken("trace");
  return pairs;
}

void value_task(const SiftProblem& s, JobValuer& valuer, const std::string& task,
                std::string& result) {
  result.clear();
  BestBySize best;
  const std::shared_ptr<Job> job = decode_task(s, task, best);
  if (!job) return;
  valuer.value(job, best);
  encode_valued(*job, result);
}

TaskDistribution distribute_subtrees(mining::Transport& transport, const SiftContext& s,
                                     int threads, SubtreeStats* stats) {
  TaskDistribution distribution;
  const int per_process = std::max(threads, 1);
  distribution.threads = per_process * transport.size();
  const std::size_t in_flight =
      static_cast<std::size_t>(distribution.threads) * kChunksInFlightPerThread;
  distribution.run = [&transport, &s, per_process, in_flight, stats](const JobSource& next,
                                                                     const JobCommit& commit) {
    const SiftProblem problem = problem_of(s);
    JobValuer valuer(problem, per_process);
    // The jobs of the walk handed out and not yet committed, in order: each is committed
    // once it and all the work handed back from it are valued.
    struct WalkJob {
      std::shared_ptr<Job> job;
      bool valued = false;
      std::size_t handed_back = 0;  // work handed back from it not yet valued
      std::uint64_t pairs = 0;      // traced so far
    };
    std::deque<WalkJob> walk_jobs;
    // The pairs traced by the walk's jobs waiting for the commit. Past the budget, no new
    // job of the walk goes out while work handed back is in flight: the jobs behind one
    // whose subtree spreads wait for it, not the rest of the walk.
    std::uint64_t waiting_pairs = 0;
    // The chunks handed out and not yet back, in order: a job of the walk, or work handed
    // back from one; and the work handed back waiting to be handed out again, which goes
    // out before the walk's next jobs (the commit waits for it).
    struct Given {
      std::shared_ptr<Job> job;
      WalkJob* from = nullptr;
    };
    std::deque<Given> given;
    std::deque<Given> to_hand_out;
    std::vector<std::shared_ptr<Job>> handed_back;
    bool walk_done = false;
    SubtreeStats local;
    SubtreeStats& measured = stats != nullptr ? *stats : local;
    mining::ChunkSource source;
    source.refills = true;
    source.next = [&](std::string& bytes) {
      if (!to_hand_out.empty()) {
        Given work = std::move(to_hand_out.front());
        to_hand_out.pop_front();
        bytes = encode_task(work.job.get(), s.best_by_size);
        // Only the valued trace is kept from here on.
        work.job->parent_rows.reset();
        std::vector<ChildStep>().swap(work.job->steps);
        given.push_back(std::move(work));
        ++measured.handed_back;
        return true;
      }
      if (waiting_pairs > problem.sift.trace_backlog && !walk_jobs.empty()) return false;
      std::shared_ptr<Job> job;
      if (walk_done || !next(job)) {
        walk_done = true;
        return false;
      }
      bytes = encode_task(job.get(), s.best_by_size);
      walk_jobs.push_back(WalkJob{job});
      given.push_back(Given{std::move(job), &walk_jobs.back()});
      return true;
    };
    source.evaluate = [&problem, &valuer](const std::string& chunk, int, std::string& result) {
      value_task(problem, valuer, chunk, result);
    };
    source.commit = [&](const std::string&, const std::string& result) {
      const Given back = std::move(given.front());
      given.pop_front();
      WalkJob& from = *back.from;
      if (back.job) {
        handed_back.clear();
        const std::uint64_t pairs = decode_valued(result, problem, *back.job, handed_back);
        measured.valued_pairs += pairs;
        from.pairs += pairs;
        waiting_pairs += pairs;
        for (std::shared_ptr<Job>& work : handed_back) {
          to_hand_out.push_back(Given{std::move(work), &from});
          ++from.handed_back;
        }
      } else if (!result.empty()) {
        broken("trace");
      }
      if (back.job == from.job) {
        from.valued = true;
        if (back.job) ++measured.jobs;
      } else {
        --from.handed_back;
      }
      while (!walk_jobs.empty() && walk_jobs.front().valued &&
             walk_jobs.front().handed_back == 0) {
        const std::shared_ptr<Job> job = std::move(walk_jobs.front().job);
        waiting_pairs -= walk_jobs.front().pairs;
        walk_jobs.pop_front();
        commit(job);
      }
    };
    measured.chunks = mining::lead_chunks(transport, encode_sift_problem(s, per_process),
                                          per_process, in_flight, source);
    if (!walk_jobs.empty()) throw std::logic_error("pairsift: a job of the walk left uncommitted");
  };
  return distribution;
}

void serve_subtrees(mining::Transport& transport) {
  auto context = std::make_shared<SiftContext>(SiftSettings{});
  std::shared_ptr<JobValuer> valuer;
  mining::serve_chunks(transport, [&](const std::string& setup) {
    const int threads = std::max(decode_sift_problem(setup, *context), 1);
    valuer = std::make_shared<JobValuer>(context->problem(), threads);
    mining::ChunkWorker worker;
    worker.threads = threads;
    worker.evaluate = [context, valuer](const std::string& chunk, int, std::string& result) {
      value_task(context->problem(), *valuer, chunk, result);
    };
    return worker;
  });
}

}  // namespace pairsift
