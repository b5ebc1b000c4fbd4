// pairsift on a system that refuses some of its worker threads (a limit on processes, which
// root does not obey, stood in for by ThreadStartLimit): the search goes on with the workers
// that started and writes what one thread writes, with one line on standard error that says
// so; with no worker at all the run ends with one line.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_error.h"
#include "engine/thread_start.h"
#include "pairsift/run.h"
#include "sift_support.h"
#include "test_support.h"

namespace {

struct RunOutput {
  std::string console;
  std::string errors;
  std::string standard_error;  // what reached std::cerr
  std::vector<std::string> files;
};

RunOutput run_with_threads(const sift_support::Rows& rows, int n, int threads) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory here(dir.path());
  std::ostringstream console;
  std::ostringstream errors;
  std::ostringstream standard_error;
  std::streambuf* const saved = std::cerr.rdbuf(standard_error.rdbuf());
  RunOutput out;
  try {
    pairsift::SiftContext s = sift_support::sift_search(rows, n, console, errors, 12);
    pairsift::run_search(s, threads);
  } catch (...) {
    std::cerr.rdbuf(saved);
    throw;
  }
  std::cerr.rdbuf(saved);
  out.console = console.str();
  out.errors = errors.str();
  out.standard_error = standard_error.str();
  for (const char* name : {"out.txt", "out.txtmerge.txt", "recall.txt", "mi.txt",
                           "opp_recall.txt"}) {
    out.files.push_back(testing_support::read_file(dir.file(name)));
  }
  return out;
}

}  // namespace

TEST(SiftThreadStart, RefusedWorkersChangeNothingButOneLine) {
  std::mt19937 rng(5);
  const sift_support::Rows rows = sift_support::clustered_rows(rng, 150, 14, 4, 0.08);
  const RunOutput expected = run_with_threads(rows, 5, 1);
  ASSERT_NE(expected.files[0], "");
  for (const int allowed : {1, 3}) {
    SCOPED_TRACE(allowed);
    RunOutput got;
    {
      mining::ThreadStartLimit limit(allowed);
      got = run_with_threads(rows, 5, 8);
    }
    EXPECT_TRUE(got.console == expected.console);
    EXPECT_EQ(got.errors, expected.errors);
    EXPECT_EQ(got.files, expected.files);
    const std::string count = std::to_string(allowed);
    EXPECT_EQ(got.standard_error,
              "started " + count + " of 8 worker threads; going on with " + count + "\n");
  }
  mining::ThreadStartLimit none(0);
  EXPECT_THROW(run_with_threads(rows, 5, 8), mining::InputError);
}
