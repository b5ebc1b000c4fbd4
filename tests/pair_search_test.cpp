#include "pairmerge/pair_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "test_support.h"

namespace {

// The pairs in the order of the search: X grows while Y holds one attribute, then Y grows.
void enumerate(const std::vector<int>& left, const std::vector<int>& right, std::vector<int>& x,
               std::vector<int>& y, int xi, int yj, std::vector<std::string>& out) {
  std::string text;
  for (int a : x) text += std::to_string(a) + " ";
  text += "/ ";
  for (int a : y) text += std::to_string(a) + " ";
  out.push_back(text);
  for (int j = yj + 1; j < static_cast<int>(right.size()); ++j) {
    y.push_back(right[j]);
    enumerate(left, right, x, y, xi, j, out);
    y.pop_back();
  }
  if (y.size() == 1) {
    for (int i = xi + 1; i < static_cast<int>(left.size()); ++i) {
      x.push_back(left[i]);
      enumerate(left, right, x, y, i, yj, out);
      x.pop_back();
    }
  }
}

}  // namespace

TEST(PrintSet, LabelTabAndBlankAfterEveryNumber) {
  std::ostringstream out;
  pairmerge::print_set(out, "xset", {4, 7, 9}, 2);
  EXPECT_EQ(out.str(), "xset\t4 7 \n");
}

TEST(PairSearch, ProgressLinesAtTheThousandthPair) {
  // Ten left attributes and one right attribute give 1023 pairs; with one row every pair
  // scores 0 on both sides, is measured unmerged, and its one cell has mi 0.
  pairmerge::MergeContext s =
      testing_support::dense_search({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {1}, {10});
  testing_support::TempDir dir;
  testing_support::WorkingDirectory inside(dir.path());
  std::ostringstream console;
  s.sink.console = &console;
  pairmerge::run_search(s);

  std::vector<std::string> order;
  std::vector<int> x;
  std::vector<int> y;
  for (int i = 0; i < 10; ++i) {
    x = {i};
    y = {10};
    enumerate({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10}, x, y, i, 0, order);
  }
  ASSERT_EQ(order.size(), 1023u);
  EXPECT_EQ(s.sink.pair_counter, 1023);
  // The 1000th pair's X set, written as the search holds it.
  const std::string pair = order[999];
  const std::string xs = pair.substr(0, pair.find("/ "));
  // Each pair writes its row mark and one "error2" per X attribute after the first.
  std::string expected;
  for (int i = 0; i < 1023; ++i) {
    expected += "row:0\t";
    const std::string& x_text = order[i];
    const auto x_count = std::count(x_text.begin(), x_text.begin() + x_text.find('/'), ' ');
    for (int k = 1; k < x_count; ++k) expected += "error2";
    if (i == 999) expected += "xset\t" + xs + "\nyset\t10 \ncounter:1000\n";
  }
  EXPECT_TRUE(console.str() == expected) << console.str().substr(0, 300);
  // The best mi never rose above the threshold 0, so no prefixed report was written.
  EXPECT_FALSE(std::filesystem::exists(dir.file("0-0out.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("out.txt")));
}
