// The memory of a pairmerge run: the check of the table's header, and the workers the search
// starts within the memory left once the table is set up.
#include "pairmerge/memory_need.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input_error.h"
#include "engine/thread_start.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "test_support.h"

namespace {

constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;

// A set-up search over rows x attributes values, each attribute taking distinct values (for
// rows >= distinct), the last attribute the only right one.
pairmerge::MergeContext set_up(int rows, int attributes, int distinct) {
  std::vector<std::vector<double>> table(static_cast<std::size_t>(rows),
                                         std::vector<double>(attributes));
  for (int r = 0; r < rows; ++r) {
    for (int a = 0; a < attributes; ++a) table[r][a] = (r * 7 + a * 13) % distinct;
  }
  pairmerge::MergeContext s = testing_support::dense_search(
      table, std::vector<int>(static_cast<std::size_t>(rows), 1), {attributes - 1});
  pairmerge::set_up_search(s);
  return s;
}

}  // namespace

// The header of a table is judged for a run on one worker, whatever the thread count: a
// further worker holds only what the table as read makes it hold, and the search starts no
// more of them than fit. (A 176,347 x 2 table, classic3's shape, on 8 threads was refused
// under 300 MiB as if every thread held the whole table.)
TEST(MergeMemoryNeed, TheHeaderIsJudgedForOneWorker) {
  const std::int64_t rows = 176347;
  const std::int64_t one = pairmerge::estimated_memory(rows, 2);
  EXPECT_LT(one, 100 * kMebibyte);
  for (const int workers : {1, 8, 1024}) {
    EXPECT_NO_THROW(pairmerge::check_memory_need(rows, 2, workers, "c.txt", one)) << workers;
    try {
      pairmerge::check_memory_need(rows, 2, workers, "c.txt", one - 1);
      ADD_FAILURE() << workers << ": no error";
    } catch (const mining::InputError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("c.txt: 176347 rows x 2 attributes would need about ", 0), 0u)
          << message;
      EXPECT_EQ(message.find("threads"), std::string::npos) << message;
    }
  }
}

// A worker that can get no pair holds nothing but what its thread reserves; one that can
// holds its state and one more pair outcome.
TEST(MergeMemoryNeed, ASearchChargesBusyWorkersTheirStateAndEveryThreadItsReserve) {
  const std::int64_t reserve = mining::thread_reserve_bytes();
  // Two attributes: one pair, whatever the threads.
  const pairmerge::MergeContext single = set_up(3000, 2, 1500);
  const std::int64_t one = pairmerge::search_memory(single.problem, 1);
  EXPECT_GE(one, pairmerge::worker_memory(single.problem));
  EXPECT_EQ(pairmerge::search_memory(single.problem, 8), one + 10 * reserve);
  // Five attributes: 15 pairs, so eight workers are busy.
  const pairmerge::MergeContext many = set_up(3000, 5, 1500);
  const std::int64_t worker = pairmerge::worker_memory(many.problem);
  // Every value of every attribute and a few levels of prefix cells of every row.
  EXPECT_GE(worker, 5 * 1500 * 96 + 3000 * 6 * 16);
  for (int w = 2; w < 8; ++w) {
    EXPECT_GE(pairmerge::search_memory(many.problem, w + 1) -
                  pairmerge::search_memory(many.problem, w),
              worker + reserve)
        << w;
  }
}

TEST(MergeMemoryNeed, TheSearchStartsTheWorkersThatFit) {
  const pairmerge::MergeContext s = set_up(3000, 5, 1500);
  const auto need = [&s](int workers) { return pairmerge::search_memory(s.problem, workers); };
  const struct {
    std::int64_t available;
    int workers;
  } cases[] = {
      {0, 8},  // unknown: every worker asked for
      {need(8), 8},
      {need(8) - 1, 7},
      {need(5), 5},
      {need(5) + 1, 5},
      {need(2), 2},
      {need(2) - 1, 1},  // not even two: the calling thread's worker alone
      {1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pairmerge::workers_that_fit(s.problem, 8, c.available), c.workers) << c.available;
  }
}
