#include "engine/result_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using mining::Measures;
using mining::ResultList;

namespace {

struct Side {
  std::vector<int> attrs;
  std::vector<double> low;
  std::vector<double> high;
};

// Builds the candidate from the two sides and offers it with this mi.
void offer(ResultList& list, const Side& x, const Side& y, double mi) {
  auto& c = list.candidate;
  c.x_size = static_cast<int>(x.attrs.size());
  c.y_size = static_cast<int>(y.attrs.size());
  for (int i = 0; i < c.x_size; ++i) {
    c.x_attrs[i] = x.attrs[i];
    c.x_low[i] = x.low[i];
    c.x_high[i] = x.high[i];
  }
  for (int i = 0; i < c.y_size; ++i) {
    c.y_attrs[i] = y.attrs[i];
    c.y_low[i] = y.low[i];
    c.y_high[i] = y.high[i];
  }
  Measures m;
  m.current_mi = mi;
  m.current_p = mi / 10;
  list.offer_candidate(m);
}

// One X attribute a on [v, v] and Y attribute 9 on [0, 0]: distinct values never cover.
void offer_point(ResultList& list, int a, double v, double mi) {
  offer(list, {{a}, {v}, {v}}, {{9}, {0}, {0}}, mi);
}

std::vector<double> mis(const ResultList& list) {
  std::vector<double> out;
  for (int i = 0; i < list.result_count; ++i) out.push_back(list.results[i].mi);
  return out;
}

}  // namespace

TEST(ResultList, KeepsTheBestInOrderUpToCapacity) {
  ResultList list;
  list.allocate(3, 2, 2);
  offer_point(list, 1, 1, 0.5);
  offer_point(list, 1, 2, 0.7);
  offer_point(list, 1, 3, 0.6);
  EXPECT_EQ(mis(list), (std::vector<double>{0.7, 0.6, 0.5}));
  offer_point(list, 1, 4, 0.55);
  EXPECT_EQ(mis(list), (std::vector<double>{0.7, 0.6, 0.55}));
  EXPECT_EQ(list.results[2].x_low[0], 4);
  offer_point(list, 1, 5, 0.55);  // does not beat the last entry
  EXPECT_EQ(mis(list), (std::vector<double>{0.7, 0.6, 0.55}));
  EXPECT_EQ(list.results[2].x_low[0], 4);
  EXPECT_DOUBLE_EQ(list.results[0].p, 0.07);
}

TEST(ResultList, EqualMiGoesBehindInInsertionOrder) {
  ResultList list;
  list.allocate(5, 1, 1);
  offer_point(list, 1, 1, 0.5);
  offer_point(list, 1, 2, 0.5);
  offer_point(list, 1, 3, 0.6);
  ASSERT_EQ(list.result_count, 3);
  EXPECT_EQ(list.results[0].x_low[0], 3);
  EXPECT_EQ(list.results[1].x_low[0], 1);
  EXPECT_EQ(list.results[2].x_low[0], 2);
}

TEST(ResultList, CoveringResultRejectsLowerAndYieldsToEqualOrHigher) {
  const Side wide{{1}, {0}, {5}};
  const Side narrow{{1}, {1}, {3}};
  const Side y{{7}, {2}, {2}};
  for (double mi : {0.3, 0.4, 0.5}) {
    ResultList list;
    list.allocate(5, 2, 2);
    offer(list, wide, y, 0.4);
    offer(list, narrow, y, mi);
    ASSERT_EQ(list.result_count, 1) << mi;
    if (mi < 0.4) {
      EXPECT_EQ(list.results[0].x_low[0], 0) << mi;
    } else {
      EXPECT_EQ(list.results[0].x_low[0], 1) << mi;
      EXPECT_EQ(list.results[0].mi, mi);
    }
  }
}

TEST(ResultList, CoveredResultIsRemovedOnlyByAHigherMi) {
  const Side y{{7}, {2}, {2}};
  for (double mi : {0.3, 0.4, 0.5}) {
    ResultList list;
    list.allocate(5, 2, 2);
    offer(list, {{1}, {1}, {2}}, y, 0.4);
    offer(list, {{1, 4}, {0, 3}, {5, 3}}, y, mi);
    ASSERT_EQ(list.result_count, 1) << mi;
    EXPECT_EQ(list.results[0].x_size, mi > 0.4 ? 2 : 1) << mi;
  }
}

TEST(ResultList, IdenticalRepeatReplacesAndMovesBehindEqualEntries) {
  ResultList list;
  list.allocate(5, 1, 1);
  offer_point(list, 1, 1, 0.5);
  offer_point(list, 1, 2, 0.5);
  offer_point(list, 1, 1, 0.5);  // removes the stored twin, goes in behind the other
  ASSERT_EQ(list.result_count, 2);
  EXPECT_EQ(list.results[0].x_low[0], 2);
  EXPECT_EQ(list.results[1].x_low[0], 1);
  offer_point(list, 1, 2, 0.4);  // lower repeat is dropped
  EXPECT_EQ(list.result_count, 2);
  EXPECT_EQ(list.results[0].mi, 0.5);
}

// A huge capacity costs nothing up front, and within a record budget the list grows as far
// as the budget allows: the first result that needs a record beyond it stops the offer
// with ResultListFull, while results that need no new record (a full list, a candidate
// that replaces the results it covers) still go in.
TEST(ResultList, GrowsAsFilledAndStopsAtItsRecordBudget) {
  ResultList unbounded;
  unbounded.allocate(2147483647, 1, 1);
  EXPECT_LE(unbounded.results.size(), static_cast<std::size_t>(ResultList::kInitialRecords));
  for (int k = 0; k < 100; ++k) offer_point(unbounded, 1, k, 0.5 + k);
  EXPECT_EQ(unbounded.result_count, 100);

  const std::int64_t record = ResultList::record_bytes(1, 1);
  for (const int capacity : {40, 2147483647}) {
    SCOPED_TRACE(capacity);
    ResultList list;
    list.record_budget = 20 * record + record / 2;  // room for twenty records
    list.allocate(capacity, 1, 1);
    for (int k = 0; k < 20; ++k) offer_point(list, 1, k, 1.0 + k);
    ASSERT_EQ(list.result_count, 20);
    // The twenty-first needs a record more.
    try {
      offer_point(list, 1, 20, 50.0);
      ADD_FAILURE() << "no ResultListFull";
    } catch (const mining::ResultListFull& full) {
      EXPECT_EQ(full.records(), 20);
    }
    EXPECT_EQ(list.result_count, 20);
    EXPECT_EQ(list.results.size(), 20u);
    // A candidate that covers a stored result takes its place: no record is made.
    offer(list, {{1}, {0}, {5}}, {{9}, {0}, {0}}, 100.0);
    EXPECT_EQ(list.result_count, 15);  // it covers the points 0 .. 5 and replaces them
    EXPECT_EQ(list.results[0].mi, 100.0);
  }
  // Bytes per record grow with the capacities of its sides.
  EXPECT_GT(ResultList::record_bytes(10, 1), record);
  EXPECT_EQ(ResultList::record_bytes(10, 1), ResultList::record_bytes(1, 10));
}
