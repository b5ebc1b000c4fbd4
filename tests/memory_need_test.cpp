#include "pairsift/memory_need.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <stdexcept>

#include "engine/input_error.h"
#include "engine/result_list.h"
#include "engine/thread_start.h"
#include "pairsift/attribute_ids.h"
#include "sift_support.h"

namespace {

// A context over the rows with its attributes indexed, as a run has it when its memory is
// checked.
pairsift::SiftContext indexed(const sift_support::Rows& rows, int n, int number_of_result = 10) {
  static std::ostringstream console;
  static std::ostringstream errors;
  pairsift::SiftContext s = sift_support::sift_search(rows, n, console, errors, number_of_result);
  pairsift::index_attributes(s);
  return s;
}

// One row listing the attributes first .. last.
std::vector<int> listing(int first, int last) {
  std::vector<int> row(last - first + 1);
  std::iota(row.begin(), row.end(), first);
  return row;
}

}  // namespace

TEST(MemoryNeed, GrowsWithPresentAttributesNotWithTheirNumbers) {
  const pairsift::SiftContext small = indexed({{0, 9}, {3}}, 2);
  const pairsift::SiftContext far = indexed({{0, 2147483646}, {3}}, 2);
  const pairsift::SiftContext many = indexed({listing(0, 99999), {3}}, 2);
  const pairsift::SiftContext wide = indexed({listing(0, 9999)}, 5000);
  EXPECT_LT(pairsift::estimated_memory(small), 100000);
  // The largest number, however large, is one attribute like any other.
  EXPECT_EQ(pairsift::estimated_memory(far), pairsift::estimated_memory(small));
  // 100,000 present attributes: tens of MB; 5,000 x 5,000 pairwise values: 200 MB.
  EXPECT_GT(pairsift::estimated_memory(many), 30'000'000);
  EXPECT_GT(pairsift::estimated_memory(wide), 200'000'000);
  EXPECT_LT(pairsift::estimated_memory(wide), 300'000'000);
}

TEST(MemoryNeed, TheResultCapacityIsNoNeed) {
  // The list grows as results arrive: a capacity of all results costs what one of a hundred
  // does (the first records alone are made at the start).
  const pairsift::SiftContext few = indexed({{0, 9}, {3}}, 2, 100);
  const pairsift::SiftContext all = indexed({{0, 9}, {3}}, 2, 2147483647);
  EXPECT_EQ(pairsift::estimated_memory(all), pairsift::estimated_memory(few));
  EXPECT_NO_THROW(pairsift::check_memory_need(all, 64 << 20));
}

TEST(MemoryNeed, EveryWorkerThreadCountsItsStackAndState) {
  const pairsift::SiftContext s = indexed({{0, 9}, {3}}, 2);
  const std::int64_t one = pairsift::estimated_memory(s, 1);
  const std::int64_t eight = pairsift::estimated_memory(s, 8);
  const std::int64_t sixteen = pairsift::estimated_memory(s, 16);
  EXPECT_GT(mining::thread_reserve_bytes(), 0);
  EXPECT_GE(eight - one, 8 * mining::thread_reserve_bytes());
  EXPECT_GE(sixteen - eight, 8 * mining::thread_reserve_bytes());
  // A worker's own state grows with the rows, not with the whole table.
  const pairsift::SiftContext rows = indexed(sift_support::Rows(100000, listing(0, 19)), 10);
  const std::int64_t per_worker =
      (pairsift::estimated_memory(rows, 16) - pairsift::estimated_memory(rows, 8)) / 8 -
      mining::thread_reserve_bytes();
  EXPECT_GT(per_worker, 100000 * 16);
  EXPECT_LT(per_worker, 100000 * 20 * 8);
}

TEST(MemoryNeed, RefusesJustAboveTheEstimate) {
  const pairsift::SiftContext s = indexed({{1}, {0, 3}, {2}}, 1, 1);
  EXPECT_NO_THROW(pairsift::check_memory_need(s, 0));  // machine memory unknown
  EXPECT_NO_THROW(pairsift::check_memory_need(s, pairsift::estimated_memory(s)));
  EXPECT_THROW(pairsift::check_memory_need(s, pairsift::estimated_memory(s) - 1),
               mining::InputError);
}

// Worker threads are not refused but fitted: as many as the memory left holds, with one line
// when that is fewer than asked for.
TEST(MemoryNeed, TakesAsManyThreadsAsFit) {
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s =
      sift_support::sift_search(sift_support::Rows(1000, listing(0, 9)), 5, console, errors);
  pairsift::index_attributes(s);
  const std::int64_t five = pairsift::estimated_memory(s, 5);
  const struct {
    int wanted;
    std::int64_t available;
    int taken;
  } cases[] = {
      {8, 0, 8},                                        // memory unknown
      {8, pairsift::estimated_memory(s, 8), 8},         // all fit
      {8, five, 5},                                     // five fit exactly
      {8, pairsift::estimated_memory(s, 6) - 1, 5},     // a sixth does not
      {8, pairsift::estimated_memory(s, 2) - 1, 1},     // the calling thread alone
      {1, 1, 1},                                        // one asked: nothing to fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wanted) + " " + std::to_string(c.available));
    errors.str("");
    EXPECT_EQ(pairsift::threads_to_start(s, c.wanted, c.available), c.taken);
    EXPECT_EQ(errors.str(), c.taken < c.wanted
                                ? "memory left for " + std::to_string(c.taken) + " of " +
                                      std::to_string(c.wanted) +
                                      " worker threads; going on with " +
                                      std::to_string(c.taken) + "\n"
                                : "");
  }
}

TEST(MemoryNeed, NamesWhatDrivesTheNeed) {
  const struct {
    sift_support::Rows rows;
    int n;
    const char* named;
  } cases[] = {
      {{listing(0, 59999)}, 0, "data.txt: 60000 attributes present in 1 rows"},
      {{listing(0, 2999)}, 1500,
       "data.txt: the pairwise table of 1500 left x 1500 right attributes present"},
      {sift_support::Rows(1000, listing(0, 99)), 50, "data.txt: 1000 rows"},
      {sift_support::Rows(20000, std::vector<int>{}), 0,
       "data.txt: the search state of 20000 rows and 0 attributes present"},
  };
  for (const auto& c : cases) {
    const pairsift::SiftContext s = indexed(c.rows, c.n, 7);
    try {
      pairsift::check_memory_need(s, 1000);
      ADD_FAILURE() << c.named;
    } catch (const mining::InputError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, std::string(c.named).size()), c.named);
      EXPECT_NE(message.find("; with n = " + std::to_string(c.n) +
                             " and number_of_result = 7 the run would need"),
                std::string::npos)
          << message;
      EXPECT_NE(message.find("MiB of memory, more than is available"), std::string::npos);
    }
  }
}

TEST(MemoryNeed, NeedsIndexedAttributes) {
  std::ostringstream console;
  std::ostringstream errors;
  const pairsift::SiftContext s = sift_support::sift_search({{0, 1}}, 1, console, errors);
  EXPECT_THROW(pairsift::estimated_memory(s), std::logic_error);
}

TEST(MemoryNeed, ResultRecordsGetWhatTheRestLeaves) {
  const pairsift::SiftContext s = indexed({{0, 9}, {3}}, 2, 2147483647);
  EXPECT_EQ(pairsift::result_record_budget(s, 0), 0);  // unknown: no bound
  const std::int64_t need = pairsift::estimated_memory(s);
  const std::int64_t budget = pairsift::result_record_budget(s, need + (1 << 20));
  // The records the estimate counts, and the megabyte beyond it.
  const std::int64_t record = mining::ResultList::record_bytes(1, 2);
  EXPECT_EQ(budget, (mining::ResultList::kInitialRecords + 1) * record + (1 << 20));
  // Never less than those records, however little is left.
  EXPECT_EQ(pairsift::result_record_budget(s, 1), (mining::ResultList::kInitialRecords + 1) * record);
}
