// The parallel search of pairsift spread over simulated processes (threads with an
// in-process transport): every process and thread count writes the bytes of the search on
// one thread, the commit on process 0 decides again and grows itself what workers on other
// processes turned down, a process that ends mid-run ends the run with one line, and what
// travels stays small and is refused when broken.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/chunk_run.h"
#include "engine/input_error.h"
#include "engine/transport.h"
#include "pairsift/parallel_extension.h"
#include "pairsift/run.h"
#include "pairsift/set_extension.h"
#include "pairsift/subtree_job.h"
#include "pairsift/subtree_transfer.h"
#include "sift_support.h"
#include "test_support.h"

using sift_support::Rows;

namespace {

using PairLog = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

// Switches 1 to 4, the sizes l and r from which technique 4 applies, and --grow=all.
struct Setting {
  std::vector<bool> pruning;
  int l = 1;
  int r = 1;
  bool grow_all = false;
};

// How workers value: the best values they start from (technique 4: the committed ones,
// none, or unbeatable ones) and how they hand off work (only to idle threads, at every
// chance, or whenever a trace passes two pairs, with a small budget of traces waiting).
struct Valuing {
  int best_start = 0;
  bool split_always = false;
  bool tight_traces = false;
};

void set_valuing(pairsift::SiftContext& s, const Valuing& v) {
  s.sift.worker_best_start = v.best_start;
  s.sift.split_always = v.split_always;
  if (v.tight_traces) {
    s.sift.trace_cut = 2;
    // Process 0 holds few traced pairs back before it stops handing out the walk's jobs.
    s.sift.trace_backlog = 4;
  }
}

// A transport that ends its process on the given chunk it receives, as a killed one would.
class EndingTransport : public mining::Transport {
 public:
  EndingTransport(mining::LocalTransportHub& hub, int rank, int last_chunk)
      : hub_(hub), inner_(hub.at(rank)), last_chunk_(last_chunk) {}
  int rank() const override { return inner_.rank(); }
  int size() const override { return inner_.size(); }
  void send(int to, int tag, const std::string& bytes) override { inner_.send(to, tag, bytes); }
  bool receive(mining::Message& message, std::chrono::microseconds wait) override {
    const bool got = inner_.receive(message, wait);
    if (got && message.tag == mining::kTagChunk && ++chunks_ == last_chunk_) {
      hub_.end_process(inner_.rank());
      throw mining::InputError("killed");
    }
    return got;
  }

 private:
  mining::LocalTransportHub& hub_;
  mining::Transport& inner_;
  const int last_chunk_;
  int chunks_ = 0;
};

// The other processes of a simulated run, each serving on its own thread until the leader
// ends the run; process 1 ends on chunk ending_on_chunk when that is positive.
class OtherProcesses {
 public:
  OtherProcesses(mining::LocalTransportHub& hub, int processes, int ending_on_chunk) {
    for (int r = 1; r < processes; ++r) {
      mining::Transport* transport = &hub.at(r);
      if (r == 1 && ending_on_chunk > 0) {
        ending_ = std::make_unique<EndingTransport>(hub, r, ending_on_chunk);
        transport = ending_.get();
      }
      threads_.emplace_back([transport] {
        try {
          pairsift::serve_subtrees(*transport);
        } catch (const mining::InputError&) {
          // The run failed; process 0 says so.
        }
      });
    }
  }
  ~OtherProcesses() {
    for (std::thread& t : threads_) t.join();
  }
  OtherProcesses(const OtherProcesses&) = delete;
  OtherProcesses& operator=(const OtherProcesses&) = delete;

 private:
  std::unique_ptr<EndingTransport> ending_;
  std::vector<std::thread> threads_;
};

// Everything a run leaves: console, errors, every file and the closing counts.
struct RunOutput {
  std::string console;
  std::string errors;
  std::map<std::string, std::string> files;
  std::string counts;
  bool operator==(const RunOutput&) const = default;
};

// The whole run over rows with n left attributes: the plain search on one thread when
// processes is 0, else over processes simulated processes of threads workers each.
RunOutput run(const Rows& rows, int n, const Setting& setting, int processes, int threads,
              const Valuing& valuing = {}, pairsift::SubtreeStats* stats = nullptr,
              int ending_on_chunk = 0) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory here(dir.path());
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_support::sift_search(rows, n, console, errors, 12,
                                                      setting.pruning, setting.l, setting.r);
  s.sift.grow_all = setting.grow_all;
  if (processes == 0) {
    s.sift.plain_counts = true;
    pairsift::run_search(s, 1);
  } else {
    set_valuing(s, valuing);
    mining::LocalTransportHub hub(processes);
    {
      OtherProcesses others(hub, processes, ending_on_chunk);
      pairsift::SiftControl control;
      control.distribute = pairsift::distribute_subtrees(hub.at(0), s, threads, stats);
      s.control = &control;
      try {
        pairsift::run_search(s, 2);
      } catch (...) {
        mining::end_workers(hub.at(0));
        throw;
      }
      mining::end_workers(hub.at(0));
    }
  }
  RunOutput out;
  out.console = console.str();
  out.errors = errors.str();
  out.counts = pairsift::search_counts_line(s);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    out.files[entry.path().filename().string()] =
        testing_support::read_file(entry.path().string());
  }
  return out;
}

// Seeded tables: clustered rows that grow deep set pairs, sparse random rows, and clustered
// rows with few flips, so that technique 4 tests pairs that grow further.
std::vector<std::pair<Rows, int>> seeded_tables() {
  std::vector<std::pair<Rows, int>> tables;
  std::mt19937 rng(11);
  tables.emplace_back(sift_support::clustered_rows(rng, 120, 12, 3, 0.08), 4);
  tables.emplace_back(sift_support::random_rows(rng, 200, 16, 0.3), 6);
  std::mt19937 strong(1);
  tables.emplace_back(sift_support::clustered_rows(strong, 97, 9, 3, 0.02), 6);
  return tables;
}

const std::vector<Setting> kSettings{
    {{false, false, false, false}, 1, 1, false},
    {{false, false, false, false}, 1, 1, true},
    {{false, true, true, false}, 1, 1, true},
    {{false, false, false, true}, 1, 1, false},
    {{true, true, true, true}, 2, 2, true},
};

}  // namespace

TEST(SiftDistribution, EveryProcessAndThreadCountWritesTheSameBytes) {
  std::uint64_t remote_chunks = 0;
  std::uint64_t handed_back = 0;
  std::uint64_t pairs = 0;
  std::uint64_t bytes = 0;
  for (const auto& [rows, n] : seeded_tables()) {
    for (std::size_t k = 0; k < kSettings.size(); ++k) {
      const RunOutput expected = run(rows, n, kSettings[k], 0, 1);
      ASSERT_EQ(expected.errors, "");
      ASSERT_NE(expected.files.at("out.txt"), "");
      for (const int processes : {1, 2, 4}) {
        for (const int threads : {1, 2}) {
          const std::string where = "n = " + std::to_string(n) + ", setting " +
                                    std::to_string(k) + ", " + std::to_string(processes) +
                                    " processes x " + std::to_string(threads) + " threads";
          pairsift::SubtreeStats stats;
          ASSERT_EQ(run(rows, n, kSettings[k], processes, threads, {}, &stats), expected)
              << where;
          if (processes == 1) {
            EXPECT_EQ(stats.chunks.remote_chunks, 0u) << where;
          }
          remote_chunks += stats.chunks.remote_chunks;
          pairs += stats.valued_pairs;
          bytes += stats.chunks.result_bytes;
        }
      }
      // Work handed off at every chance and traces cut at two pairs: jobs come back with
      // the jobs split off from them.
      for (const Valuing valuing : {Valuing{0, true, false}, Valuing{0, false, true}}) {
        pairsift::SubtreeStats stats;
        ASSERT_EQ(run(rows, n, kSettings[k], 3, 2, valuing, &stats), expected)
            << "n = " << n << ", setting " << k << ", split always " << valuing.split_always;
        handed_back += stats.handed_back;
      }
    }
  }
  EXPECT_GT(remote_chunks, 0u) << "no other process valued a job";
  EXPECT_GT(handed_back, 0u) << "no work was handed back at a cut";
  ASSERT_GT(pairs, 0u);
  // A traced pair takes 24 bytes in memory; what travels is packed tighter.
  EXPECT_LT(static_cast<double>(bytes) / static_cast<double>(pairs), 18.0);
}

// Workers on other processes that start from no best values (accepting pairs the commit
// turns down) or unbeatable ones (turning down pairs the commit then grows itself on
// process 0): the pairs are valued in the order of the search on one thread, with the same
// best values and outputs.
TEST(SiftDistribution, TheCommitDecidesAgainAndGrowsWhatWorkersTurnedDown) {
  long long decided_again[3] = {0, 0, 0};
  long long revalued[3] = {0, 0, 0};
  for (const auto& [rows, n] : seeded_tables()) {
    for (const Setting& setting : kSettings) {
      if (!setting.pruning[3]) continue;
      PairLog reference_log;
      pairsift::BestBySize reference_best;
      {
        std::ostringstream console;
        std::ostringstream errors;
        pairsift::SiftContext s = sift_support::sift_search(rows, n, console, errors, 12,
                                                            setting.pruning, setting.l, setting.r);
        s.sift.grow_all = setting.grow_all;
        s.sift.evaluation_log = &reference_log;
        pairsift::set_up_search(s);
        pairsift::seed_pairs(s, 1);
        reference_best = s.best_by_size;
      }
      for (const int start : {0, 1, 2}) {
        std::ostringstream console;
        std::ostringstream errors;
        pairsift::SiftContext s = sift_support::sift_search(rows, n, console, errors, 12,
                                                            setting.pruning, setting.l, setting.r);
        s.sift.grow_all = setting.grow_all;
        PairLog log;
        s.sift.evaluation_log = &log;
        set_valuing(s, {start, false, false});
        mining::LocalTransportHub hub(3);
        OtherProcesses others(hub, 3, 0);
        pairsift::SiftControl control;
        control.distribute = pairsift::distribute_subtrees(hub.at(0), s, 2, nullptr);
        s.control = &control;
        pairsift::set_up_search(s);
        const pairsift::ExtensionOutcome outcome = pairsift::seed_pairs(s, 2);
        mining::end_workers(hub.at(0));
        decided_again[start] += outcome.pairs_decided_again;
        revalued[start] += outcome.subtrees_revalued;
        ASSERT_EQ(log, reference_log) << "n = " << n << ", start " << start;
        ASSERT_TRUE(s.best_by_size == reference_best) << "n = " << n << ", start " << start;
        const RunOutput expected = run(rows, n, setting, 0, 1);
        ASSERT_EQ(run(rows, n, setting, 2, 2, {start, false, false}), expected)
            << "n = " << n << ", start " << start;
      }
    }
  }
  EXPECT_GT(decided_again[1], 0);
  EXPECT_GT(revalued[2], 0);
}

// A process that ends mid-run (on its third chunk) ends the run on every process with one
// line: the search throws, every other process returns.
TEST(SiftDistribution, AProcessThatEndsEndsTheRun) {
  std::mt19937 rng(3);
  const Rows rows = sift_support::clustered_rows(rng, 150, 14, 3, 0.1);
  try {
    run(rows, 5, kSettings[1], 3, 1, {}, nullptr, 3);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& error) {
    EXPECT_STREQ(error.what(), "process 1 of the run ended before the run was done");
  }
}

// A task and a valued job travel whole, and every message cut short, or with a byte too
// many, is refused as one line instead of being read past its end.
TEST(SiftDistribution, JobsTravelWholeAndBrokenMessagesAreRefused) {
  std::mt19937 rng(5);
  const Rows rows = sift_support::clustered_rows(rng, 80, 10, 3, 0.1);
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_support::sift_search(rows, 4, console, errors);
  pairsift::set_up_search(s);
  const std::string problem = pairsift::encode_sift_problem(s, 3);
  pairsift::SiftContext copy{pairsift::SiftSettings{}};
  EXPECT_EQ(pairsift::decode_sift_problem(problem, copy), 3);
  EXPECT_TRUE(copy.table.rows == s.table.rows);
  EXPECT_TRUE(copy.sift.pairwise_mi.same_values(s.sift.pairwise_mi));
  EXPECT_EQ(copy.attributes.right_attributes, s.attributes.right_attributes);
  EXPECT_EQ(copy.sift.present_bits, s.sift.present_bits);

  pairsift::Job job;
  job.order = {4, 1};
  job.x = {s.attributes.left_attributes[1]};
  job.y = {s.attributes.right_attributes[0]};
  job.total = 0.125;
  job.depth = 1;
  job.x_rows = 30;
  job.y_rows = 41;
  pairsift::ChildStep step;
  step.kind = pairsift::kYStep;
  step.attribute = s.attributes.right_attributes[2];
  step.x_position = 1;
  step.y_position = 2;
  step.x_rows = 30;
  job.steps = {step};
  pairsift::BestBySize best;
  best.set(2, 1, 0.5);
  const std::string task = pairsift::encode_task(&job, best);
  pairsift::BestBySize best_back;
  const std::shared_ptr<pairsift::Job> back = pairsift::decode_task(s.problem(), task, best_back);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->order, job.order);
  EXPECT_EQ(back->x, job.x);
  EXPECT_EQ(back->y, job.y);
  EXPECT_EQ(back->total, 0.125);
  EXPECT_EQ(back->steps.size(), 1u);
  EXPECT_EQ(back->steps[0].attribute, step.attribute);
  EXPECT_TRUE(best_back == best);
  EXPECT_FALSE(pairsift::decode_task(s.problem(), "", best_back));

  // Work handed back travels with its parent pair's rows.
  pairsift::Job deeper = job;
  deeper.x = {s.attributes.left_attributes[0], s.attributes.left_attributes[1]};
  deeper.depth = 2;
  deeper.handed_back = true;
  deeper.parent_rows = std::make_shared<const std::vector<int>>(std::vector<int>{0, 5, 6, 79});
  const std::string deeper_task = pairsift::encode_task(&deeper, best);
  const std::shared_ptr<pairsift::Job> deeper_back =
      pairsift::decode_task(s.problem(), deeper_task, best_back);
  ASSERT_TRUE(deeper_back);
  EXPECT_EQ(deeper_back->x, deeper.x);
  EXPECT_EQ(*deeper_back->parent_rows, *deeper.parent_rows);
  EXPECT_FALSE(deeper_back->handed_back);

  // A trace of two pairs, the second in the first's subtree, and two holes: one valued,
  // one handed back.
  pairsift::TraceEntry first{};
  first.increment = 0.25;
  first.joint_rows = 12;
  first.accepted = 1;
  first.side_rows = 300;
  first.passes_pair_tests = 1;
  first.attribute = 7;
  first.x_step = 0;
  first.end = 2;
  pairsift::TraceEntry second = first;
  second.increment = -0.0;
  second.accepted = 0;
  second.x_step = 1;
  second.end = 2;
  pairsift::TraceEntry hole{};
  hole.attribute = 0;
  hole.end = 3;
  pairsift::TraceEntry later_hole = hole;
  later_hole.attribute = 1;
  later_hole.end = 4;
  job.trace = {first, second, hole, later_hole};
  auto split = std::make_shared<pairsift::Job>();
  split->x = {1, 2};
  split->y = {6};
  split->total = 0.75;
  split->depth = 2;
  split->trace = {first};
  split->trace[0].end = 1;
  auto handed = std::make_shared<pairsift::Job>(deeper);
  job.holes = {split, handed};
  std::string valued;
  pairsift::encode_valued(job, valued);
  pairsift::Job got;
  got.order = job.order;
  std::vector<std::shared_ptr<pairsift::Job>> handed_back;
  EXPECT_EQ(pairsift::decode_valued(valued, s.problem(), got, handed_back), 3u);
  ASSERT_EQ(handed_back.size(), 1u);
  EXPECT_EQ(handed_back[0], got.holes.at(1));
  EXPECT_TRUE(handed_back[0]->handed_back);
  EXPECT_FALSE(handed_back[0]->done);
  EXPECT_EQ(handed_back[0]->order, (pairsift::CommitOrder{4, 1, -2}));
  EXPECT_EQ(*handed_back[0]->parent_rows, *deeper.parent_rows);
  EXPECT_EQ(handed_back[0]->steps.size(), 1u);
  ASSERT_EQ(got.trace.size(), 4u);
  EXPECT_TRUE(got.done);
  EXPECT_EQ(got.trace[0].side_rows, 300u);
  EXPECT_EQ(got.trace[0].end, 2u);
  EXPECT_TRUE(std::signbit(got.trace[1].increment));
  EXPECT_EQ(got.trace[1].x_step, 1u);
  EXPECT_TRUE(got.trace[2].is_hole());
  ASSERT_EQ(got.holes.size(), 2u);
  EXPECT_EQ(got.holes[0]->x, split->x);
  EXPECT_EQ(got.holes[0]->total, 0.75);
  EXPECT_EQ(got.holes[0]->trace.size(), 1u);

  const std::vector<const std::string*> messages{&problem, &task, &deeper_task, &valued};
  for (const std::string* bytes : messages) {
    for (const std::size_t cut : {std::size_t{1}, bytes->size() / 2, bytes->size() - 1}) {
      const std::string shorter = bytes->substr(0, cut);
      pairsift::SiftContext c{pairsift::SiftSettings{}};
      pairsift::Job j;
      pairsift::BestBySize b;
      EXPECT_THROW(
          {
            if (bytes == &problem) pairsift::decode_sift_problem(shorter, c);
            if (bytes == &task || bytes == &deeper_task) {
              pairsift::decode_task(s.problem(), shorter, b);
            }
            if (bytes == &valued) pairsift::decode_valued(shorter, s.problem(), j, handed_back);
          },
          mining::InputError)
          << cut;
    }
  }
  pairsift::Job j;
  EXPECT_THROW(pairsift::decode_valued(valued + "x", s.problem(), j, handed_back),
               mining::InputError);
}
