// pairmerge runs with 1, 2, 3 and 8 worker threads on seeded tables (ties, zero weights,
// categorical attributes, excluded values, report rewrites): standard output and every file
// written must be identical byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "engine/input_error.h"
#include "engine/thread_start.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "random_tables.h"
#include "test_support.h"

namespace {

struct Shape {
  int rows;
  int attributes;
  int distinct;
  int max_weight;
  std::vector<int> right;
  int categorical;
  int capacity;
  bool excluded;
  // The main report goes to a folder that does not exist: every rewrite fails and is named.
  bool unwritable = false;
};

// Everything one run leaves: its console text, its error text and every file by name.
struct RunOutput {
  std::string console;
  std::string errors;
  bool failed = false;
  std::map<std::string, std::string> files;
};

RunOutput run_with_threads(const testing_support::RandomTable& t, const Shape& shape, int threads) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory inside(dir.path());
  // Class labels for the documents the Y-side bounds name, so the merge report is written.
  std::string labels;
  for (int d = 1; d <= 200; ++d)
    labels += std::to_string(d) + " " + std::to_string(1 + d % 3) + "\n";
  dir.write("in.classes", labels);
  std::vector<int> categorical;
  for (int a = 0; a < shape.categorical; ++a) categorical.push_back(a);
  pairmerge::MergeContext s =
      testing_support::dense_search(t.rows, t.weights, shape.right, categorical, shape.capacity);
  if (shape.unwritable) s.problem.output_file = "missing/out.txt";
  std::ostringstream console;
  std::ostringstream errors;
  s.sink.console = &console;
  s.sink.errors = &errors;
  pairmerge::run_search(s, threads);
  RunOutput out;
  out.console = console.str();
  out.errors = errors.str();
  out.failed = s.sink.run_failed;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    out.files[entry.path().filename().string()] = testing_support::read_file(entry.path().string());
  }
  return out;
}

}  // namespace

TEST(MergeThreads, EveryThreadCountWritesTheSameBytes) {
  const std::vector<Shape> shapes{
      {60, 5, 8, 3, {3, 4}, 0, 6, false},     {150, 4, 40, 2, {2, 3}, 1, 8, true},
      {90, 4, 30, 0, {0, 2}, 1, 10, false},    // every weight 0 but one
      {45, 6, 2, 2, {1, 3, 4}, 0, 7, false},   // few values: ties everywhere
      {1100, 4, 9, 3, {3}, 1, 6, true},        // row marks, excluded values
      {120, 7, 12, 2, {6}, 0, 3, false},       // 63 pairs, a short list often full
      {40, 5, 20, 3, {3, 1}, 0, 5, false},     // attribute 1 on both sides
      {80, 5, 10, 2, {4}, 0, 4, false, true},  // every report rewrite fails
  };
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const Shape& shape = shapes[k];
    for (unsigned seed = 1; seed <= 2; ++seed) {
      std::mt19937 rng(seed * 6151 + static_cast<unsigned>(k));
      testing_support::RandomTable t = testing_support::random_table(
          rng, shape.rows, shape.attributes, shape.distinct, shape.max_weight, shape.excluded);
      // Attribute 1 numbers the documents of the merge report: keep it small.
      for (auto& row : t.rows) {
        if (row[1] > 500) row[1] = 3;
      }
      const RunOutput expected = run_with_threads(t, shape, 1);
      ASSERT_FALSE(expected.console.empty());
      ASSERT_GE(expected.files.size(), shape.unwritable ? 4u : 5u);
      if (shape.unwritable) {
        ASSERT_NE(expected.errors, "");
      }
      for (int threads : {2, 3, 8}) {
        const RunOutput got = run_with_threads(t, shape, threads);
        const std::string where = "shape " + std::to_string(k) + " seed " + std::to_string(seed) +
                                  " threads " + std::to_string(threads);
        EXPECT_TRUE(got.console == expected.console) << where;
        EXPECT_EQ(got.errors, expected.errors) << where;
        EXPECT_EQ(got.failed, expected.failed) << where;
        EXPECT_EQ(got.files, expected.files) << where;
      }
    }
  }
}

// A system that refuses threads (a limit on processes, which root does not obey, stood in for
// by ThreadStartLimit): the search goes on with the workers that started, the report writer
// on the calling thread when it gets none, and everything but the one line that says so is
// as on one thread. With no worker at all the run ends with one line.
TEST(MergeThreads, RefusedThreadsChangeNothingButOneLine) {
  const std::vector<Shape> shapes{
      {120, 7, 12, 2, {6}, 0, 3, false},       // 63 pairs
      {80, 5, 10, 2, {4}, 0, 4, false, true},  // 15 pairs, every report rewrite fails
  };
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const Shape& shape = shapes[k];
    std::mt19937 rng(77 + static_cast<unsigned>(k));
    const testing_support::RandomTable t = testing_support::random_table(
        rng, shape.rows, shape.attributes, shape.distinct, shape.max_weight, shape.excluded);
    const RunOutput expected = run_with_threads(t, shape, 1);
    ASSERT_NE(expected.console.find("above set is valid"), std::string::npos);
    // Threads the system starts: the workers take them first, the writer the one left.
    for (const int allowed : {1, 3, 8}) {
      const std::string where = "shape " + std::to_string(k) + ", " + std::to_string(allowed) +
                                " threads allowed";
      RunOutput got;
      {
        mining::ThreadStartLimit limit(allowed);
        got = run_with_threads(t, shape, 8);
      }
      const std::string line = allowed >= 8 ? ""
                                            : "started " + std::to_string(allowed) +
                                                  " of 8 worker threads; going on with " +
                                                  std::to_string(allowed) + "\n";
      EXPECT_TRUE(got.console == expected.console) << where;
      EXPECT_EQ(got.errors, line + expected.errors) << where;
      EXPECT_EQ(got.failed, expected.failed) << where;
      EXPECT_EQ(got.files, expected.files) << where;
    }
    mining::ThreadStartLimit none(0);
    try {
      run_with_threads(t, shape, 8);
      ADD_FAILURE() << "shape " << k << ": no error";
    } catch (const mining::InputError& e) {
      EXPECT_STREQ(e.what(),
                   "cannot start any of the 8 worker threads: Resource temporarily unavailable");
    }
  }
}
