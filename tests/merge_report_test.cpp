#include "pairsift/merge_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pairsift/sift_context.h"
#include "test_support.h"

using testing_support::read_file;
using testing_support::TempDir;

namespace {

using Sides = std::pair<std::vector<int>, std::vector<int>>;

// A pairsift context whose result list holds the given X and Y sets, in this order.
struct Results {
  std::ostringstream errors;
  pairsift::SiftContext s{pairsift::SiftSettings{}};

  explicit Results(const std::vector<Sides>& results, const std::string& output = "out.txt") {
    s.output_file = output;
    s.errors = &errors;
    const int capacity = std::max<int>(1, static_cast<int>(results.size()));
    s.result_list.allocate(capacity, 20, 20);
    for (const Sides& r : results) {
      mining::ResultRecord& record = s.result_list.results[s.result_list.result_count++];
      record.x_size = static_cast<int>(r.first.size());
      record.y_size = static_cast<int>(r.second.size());
      std::copy(r.first.begin(), r.first.end(), record.x_attrs.begin());
      std::copy(r.second.begin(), r.second.end(), record.y_attrs.begin());
    }
  }

  std::vector<Sides> groups() const {
    std::vector<Sides> out;
    for (const pairsift::ResultGroup& g : pairsift::group_results(s)) out.emplace_back(g.x, g.y);
    return out;
  }
};

}  // namespace

TEST(MergeReport, GroupsByNinetyPercentOfTheSmallerSet) {
  struct Case {
    const char* name;
    std::vector<Sides> results;
    std::vector<Sides> groups;
  };
  const std::vector<int> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<Case> cases = {
      {"subset X sets", {{{1, 2, 3}, {20}}, {{1, 2, 3, 4}, {21}}}, {{{1, 2, 3, 4}, {20, 21}}}},
      // Overlap 9 of 10: 0.9 * 10 is exactly 9.0 in double precision, so they merge.
      {"nine of ten", {{ten, {20}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, {21}}},
       {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {20, 21}}}},
      {"eight of ten", {{ten, {20}}, {{1, 2, 3, 4, 5, 6, 7, 8, 11, 12}, {21}}},
       {{ten, {20}}, {{1, 2, 3, 4, 5, 6, 7, 8, 11, 12}, {21}}}},
      {"Y pass unites disjoint X sets", {{{1}, {5, 6}}, {{2}, {5, 6, 7}}},
       {{{1, 2}, {5, 6, 7}}}},
      // The third joins the first in the X pass, the second joins it in the Y pass.
      {"one-by-one results", {{{1}, {5}}, {{2}, {5}}, {{1}, {6}}}, {{{1, 2}, {5, 6}}}},
      // Nothing merges in the first X pass; the Y pass unites the first and third; the X
      // pass of the next round then finds the second inside the grown first.
      {"passes repeat",
       {{{1, 2, 3, 4, 5}, {20}}, {{3, 4, 5, 6, 7}, {30}}, {{6, 7, 8, 9, 10}, {20}}},
       {{ten, {20, 30}}}},
      {"no results", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results r(c.results);
    EXPECT_EQ(r.groups(), c.groups);
  }
}

TEST(MergeReport, WritesGroupsWithTwoAttributesOnEachSide) {
  TempDir dir;
  const std::string output = dir.file("out.txt");
  // Groups: ({3, 7}, {12, 15}); ({1}, {2, 4}) with a single X attribute; ({9, 10}, {11}).
  Results r({{{3, 7}, {12}}, {{1}, {2, 4}}, {{3, 7}, {15}}, {{9, 10}, {11}}}, output);
  pairsift::write_merge_report(r.s);
  EXPECT_EQ(read_file(dir.file("out.txtmerge.txt")), "3\t7\t; 12\t15\tm\n");
  EXPECT_FALSE(r.s.run_failed);
  EXPECT_EQ(r.s.result_list.result_count, 4);  // the result list is left as it was

  Results empty({}, output);
  pairsift::write_merge_report(empty.s);
  EXPECT_EQ(read_file(dir.file("out.txtmerge.txt")), "");
}

TEST(MergeReport, GroupsLargerThanTheOldFixedLists) {
  std::vector<int> first;
  std::vector<int> second;
  for (int a = 0; a < 12000; ++a) (a < 6000 ? first : second).push_back(a);
  pairsift::SiftSettings settings;
  pairsift::SiftContext s(settings);
  s.result_list.allocate(2, 12000, 2);
  for (int i = 0; i < 2; ++i) {
    mining::ResultRecord& record = s.result_list.results[i];
    const std::vector<int>& x = i == 0 ? first : second;
    record.x_size = static_cast<int>(x.size());
    std::copy(x.begin(), x.end(), record.x_attrs.begin());
    record.y_size = 1;
    record.y_attrs[0] = 1;
  }
  s.result_list.result_count = 2;
  const std::vector<pairsift::ResultGroup> groups = pairsift::group_results(s);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].x.size(), 12000u);
}

TEST(MergeReport, UnwritableFileIsNamedAndFailsTheRun) {
  TempDir dir;
  const std::string output = dir.file("missing/out.txt");
  Results r({{{1, 2}, {5, 6}}}, output);
  pairsift::write_merge_report(r.s);
  EXPECT_TRUE(r.s.run_failed);
  EXPECT_EQ(r.errors.str(), "cannot write report file " + output + "merge.txt\n");
}
