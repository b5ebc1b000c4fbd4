// The pair search spread over simulated processes (threads with an in-process transport):
// every process count and thread count writes the bytes of the search on one thread, a
// process that ends mid-run ends the run with one line, and what travels stays small.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "engine/chunk_run.h"
#include "engine/input_error.h"
#include "engine/transport.h"
#include "pairmerge/interval_merging.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/pair_transfer.h"
#include "pairmerge/run.h"
#include "random_tables.h"
#include "test_support.h"

namespace {

struct Shape {
  int rows;
  int attributes;
  int distinct;
  std::vector<int> right;
  int categorical;
  int capacity;
  bool excluded;
};

struct RunOutput {
  std::string console;
  std::string errors;
  bool failed = false;
  std::map<std::string, std::string> files;
  pairmerge::DistributionStats stats;
};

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

// Runs the whole search of the table on processes simulated processes of threads workers
// each (0: the plain search on one thread); with ending_on_chunk, process 1 ends on that
// chunk.
RunOutput run(const testing_support::RandomTable& t, const Shape& shape, int processes,
              int threads, int ending_on_chunk = 0) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory inside(dir.path());
  std::string labels;
  for (int d = 1; d <= 200; ++d) labels += std::to_string(d) + " " + std::to_string(1 + d % 3) + "\n";
  dir.write("in.classes", labels);
  std::vector<int> categorical;
  for (int a = 0; a < shape.categorical; ++a) categorical.push_back(a);
  pairmerge::MergeContext s =
      testing_support::dense_search(t.rows, t.weights, shape.right, categorical, shape.capacity);
  std::ostringstream console;
  std::ostringstream errors;
  s.sink.console = &console;
  s.sink.errors = &errors;
  RunOutput out;
  if (processes == 0) {
    pairmerge::run_search(s, 1);
  } else {
    mining::LocalTransportHub hub(processes);
    std::vector<std::thread> others;
    std::vector<std::unique_ptr<EndingTransport>> ending;
    for (int r = 1; r < processes; ++r) {
      mining::Transport* transport = &hub.at(r);
      if (r == 1 && ending_on_chunk > 0) {
        ending.push_back(std::make_unique<EndingTransport>(hub, r, ending_on_chunk));
        transport = ending.back().get();
      }
      others.emplace_back([transport] {
        try {
          pairmerge::serve_pairs(*transport);
        } catch (const mining::InputError&) {
          // The run failed; process 0 says so.
        }
      });
    }
    pairmerge::SearchControl control;
    control.distribute = pairmerge::distribute_pairs(hub.at(0), s, threads, &out.stats);
    try {
      pairmerge::run_search(s, threads, nullptr, &control);
    } catch (...) {
      for (std::thread& other : others) other.join();
      throw;
    }
    for (std::thread& other : others) other.join();
  }
  out.console = console.str();
  out.errors = errors.str();
  out.failed = s.sink.run_failed;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    out.files[entry.path().filename().string()] = testing_support::read_file(entry.path().string());
  }
  return out;
}

testing_support::RandomTable table_of(const Shape& shape, unsigned seed) {
  std::mt19937 rng(seed);
  testing_support::RandomTable t =
      testing_support::random_table(rng, shape.rows, shape.attributes, shape.distinct, 3,
                                    shape.excluded);
  for (auto& row : t.rows) {
    if (row[1] > 500) row[1] = 3;
  }
  return t;
}

}  // namespace

TEST(PairDistribution, EveryProcessAndThreadCountWritesTheSameBytes) {
  const std::vector<Shape> shapes{
      {60, 5, 8, {3, 4}, 0, 6, false},   {150, 4, 40, {2, 3}, 1, 8, true},
      {45, 6, 2, {1, 3, 4}, 0, 7, false},  // few values: ties everywhere
      {1100, 4, 9, {3}, 1, 6, true},       // row marks, excluded values
      {120, 7, 12, {6}, 0, 3, false},      // 63 pairs, a short list often full
  };
  std::uint64_t short_pairs_seen = 0;
  std::uint64_t remote_chunks = 0;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
      const testing_support::RandomTable t = table_of(shapes[k], seed * 7919 + k);
      const RunOutput expected = run(t, shapes[k], 0, 1);
      ASSERT_FALSE(expected.console.empty());
      for (const int processes : {1, 2, 4}) {
        for (const int threads : {1, 2}) {
          const RunOutput got = run(t, shapes[k], processes, threads);
          const std::string where = "shape " + std::to_string(k) + " seed " +
                                    std::to_string(seed) + ", " + std::to_string(processes) +
                                    " processes x " + std::to_string(threads) + " threads";
          EXPECT_TRUE(got.console == expected.console) << where;
          EXPECT_EQ(got.errors, expected.errors) << where;
          EXPECT_EQ(got.failed, expected.failed) << where;
          EXPECT_EQ(got.files, expected.files) << where;
          if (processes == 1) {
            EXPECT_EQ(got.stats.chunks.remote_chunks, 0u) << where;
          }
          remote_chunks += got.stats.chunks.remote_chunks;
          // A pair sent whole carries at least a cell per row.
          const std::uint64_t whole_bytes = got.stats.pairs * 4 * shapes[k].rows;
          if (got.stats.chunks.result_bytes < whole_bytes) ++short_pairs_seen;
        }
      }
    }
  }
  EXPECT_GT(short_pairs_seen, 0u) << "no run sent a pair in its short form";
  EXPECT_GT(remote_chunks, 0u) << "no other process evaluated a chunk";
}

// A process that ends mid-run (on its third chunk) ends the run on every process with one
// line: the search throws, every other process returns.
TEST(PairDistribution, AProcessThatEndsEndsTheRun) {
  const Shape shape{200, 7, 9, {6}, 1, 6, false};
  const testing_support::RandomTable t = table_of(shape, 5);
  try {
    run(t, shape, 3, 1, 3);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& error) {
    EXPECT_STREQ(error.what(), "process 1 of the run ended before the run was done");
  }
}

// The byte form of a chunk, and broken messages refused as one line instead of being read
// past their end.
TEST(PairDistribution, ChunksTravelWholeAndBrokenMessagesAreRefused) {
  pairmerge::PairChunk chunk;
  chunk.after_x = {2, 0, 4};
  chunk.after_y = {1, 5};
  chunk.count = 17;
  chunk.list_full = true;
  chunk.lowest_mi = 0.25;
  const std::string bytes = pairmerge::encode_chunk(chunk);
  const pairmerge::PairChunk back = pairmerge::decode_chunk(bytes);
  EXPECT_EQ(back.after_x, chunk.after_x);
  EXPECT_EQ(back.after_y, chunk.after_y);
  EXPECT_EQ(back.count, 17);
  EXPECT_TRUE(back.list_full);
  EXPECT_EQ(back.lowest_mi, 0.25);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, bytes.size() - 1}) {
    EXPECT_THROW(pairmerge::decode_chunk(bytes.substr(0, cut)), mining::InputError) << cut;
  }
  EXPECT_THROW(pairmerge::decode_chunk(bytes + "x"), mining::InputError);
  pairmerge::MergeProblem problem;
  EXPECT_THROW(pairmerge::decode_problem(std::string(12, '\xff'), problem), mining::InputError);
}

// An outcome that came whole is committed only when it fits the problem and its pair: a
// cell for every row below the cell count, and an interval for every value.
TEST(PairDistribution, AnOutcomeThatDoesNotFitItsPairIsRefused) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> value(0, 40);
  std::vector<std::vector<double>> table(600, std::vector<double>(4));
  for (auto& row : table) {
    for (double& v : row) v = value(rng);
  }
  pairmerge::MergeContext s = testing_support::dense_search(table, std::vector<int>(600, 1),
                                                            {2, 3}, {}, 10);
  pairmerge::set_up_search(s);
  s.worker.allocate(s.problem);
  s.worker.pair.x = {2, 0, 1};
  s.worker.pair.y = {1, 3};
  pairmerge::PairOutcome whole;
  pairmerge::evaluate_pair(s.problem, s.worker, whole);
  ASSERT_EQ(whole.cell_bytes, 1);
  ASSERT_LT(whole.cell_sums.size(), 255u);
  EXPECT_NO_THROW(pairmerge::check_outcome(s.problem, whole));
  const std::vector<std::function<void(pairmerge::PairOutcome&)>> breaks{
      [](pairmerge::PairOutcome& o) { o.packed_cells.pop_back(); },
      [](pairmerge::PairOutcome& o) { o.packed_cells[0] = o.packed_cells[1] = 0xff; },
      [](pairmerge::PairOutcome& o) { o.cell_excluded.pop_back(); },
      [](pairmerge::PairOutcome& o) { o.interval_of_value[1].pop_back(); },
      [](pairmerge::PairOutcome& o) { o.interval_of_value[2][0] = 1 << 20; },
      [](pairmerge::PairOutcome& o) { o.interval_high[0].push_back(1.0); },
  };
  for (std::size_t k = 0; k < breaks.size(); ++k) {
    pairmerge::PairOutcome broken = whole;
    breaks[k](broken);
    EXPECT_THROW(pairmerge::check_outcome(s.problem, broken), mining::InputError) << k;
  }
}
