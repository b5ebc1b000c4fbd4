#include "engine/result_list.h"

#include <gtest/gtest.h>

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
