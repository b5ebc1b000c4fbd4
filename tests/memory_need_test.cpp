#include "pairsift/memory_need.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/input_error.h"
#include "sift_support.h"

TEST(MemoryNeed, GrowsWithAttributesLeftTimesRightAndResults) {
  std::ostringstream console;
  std::ostringstream errors;
  const pairsift::SiftContext small = sift_support::sift_search({{0, 9}, {3}}, 2, console, errors);
  const pairsift::SiftContext many = sift_support::sift_search({{0, 99999}, {3}}, 2, console, errors);
  const pairsift::SiftContext wide = sift_support::sift_search({{0, 99999}, {3}}, 5000, console, errors);
  const pairsift::SiftContext results =
      sift_support::sift_search({{0, 9}, {3}}, 2, console, errors, 100000);
  EXPECT_LT(pairsift::estimated_memory(small), 100000);
  // 100,000 attributes: tens of MB; 5,000 x 95,000 pairwise values: several GB.
  EXPECT_GT(pairsift::estimated_memory(many), 30'000'000);
  EXPECT_GT(pairsift::estimated_memory(wide), 3'800'000'000);
  EXPECT_GT(pairsift::estimated_memory(results), 40'000'000);
}

TEST(MemoryNeed, NamesTheLineOfTheLargestAttributeWhenTooMuch) {
  std::ostringstream console;
  std::ostringstream errors;
  const pairsift::SiftContext s =
      sift_support::sift_search({{1}, {0, 3}, {2}}, 1, console, errors, 1);
  EXPECT_NO_THROW(pairsift::check_memory_need(s, 0));  // machine memory unknown
  EXPECT_NO_THROW(pairsift::check_memory_need(s, pairsift::estimated_memory(s)));
  try {
    pairsift::check_memory_need(s, pairsift::estimated_memory(s) - 1);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 69),
              "data.txt: line 2: the largest attribute number, 3, makes 4 attributes");
  }
}

TEST(MemoryNeed, NamesWhatDrivesTheNeed) {
  std::ostringstream console;
  std::ostringstream errors;
  const struct {
    std::vector<std::vector<int>> rows;
    int n;
    int number_of_result;
    const char* named;
  } cases[] = {
      {{{0, 60000}}, 0, 1, "data.txt: line 1: the largest attribute number, 60000, makes 60001"},
      {{{0, 2999}}, 1500, 1, "data.txt: the pairwise table of 1500 left x 1500 right attributes"},
      {{{0, 3}}, 1, 10000000, "data.txt: number_of_result = 10000000 records of up to 2"},
  };
  for (const auto& c : cases) {
    const pairsift::SiftContext s =
        sift_support::sift_search(c.rows, c.n, console, errors, c.number_of_result);
    try {
      pairsift::check_memory_need(s, 1000);
      ADD_FAILURE() << c.named;
    } catch (const mining::InputError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, std::string(c.named).size()), c.named);
      EXPECT_NE(message.find("MiB of memory, more than is available"), std::string::npos);
    }
  }
}

TEST(MemoryNeed, HalfOfTheLargestAttributeCountOnEachSideIsNoSmallNeed) {
  // 2147483647 attributes split about in half: the pairwise table alone comes near the int64
  // range, so the estimate must stay large instead of wrapping round to small or negative.
  std::ostringstream console;
  std::ostringstream errors;
  const pairsift::SiftContext s =
      sift_support::sift_search({{0, 2147483646}}, 1000000000, console, errors);
  EXPECT_GT(pairsift::estimated_memory(s), std::numeric_limits<std::int64_t>::max() / 2);
  EXPECT_THROW(pairsift::check_memory_need(s, std::int64_t{1} << 40), mining::InputError);
}
