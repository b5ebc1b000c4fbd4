// Bounds on the sides of a pair, exclusions, durations and checkpoints of long pairmerge runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/checkpoint_file.h"
#include "engine/duration.h"
#include "engine/input_error.h"
#include "pairmerge/long_run.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "test_support.h"

namespace {

using Pair = std::pair<std::vector<int>, std::vector<int>>;

// The search's order the plain way, as its recursion states it: X grows while Y holds one
// attribute, then Y grows.
void extend(const std::vector<int>& left, const std::vector<int>& right, std::vector<int>& x,
            std::vector<int>& y, int xi, int yj, std::vector<Pair>& out) {
  // A pair is emitted before anything that extends it, so the order is a pre-order walk and a
  // prefix comes ahead of its extensions.
  out.emplace_back(x, y);
  // Y takes only attributes listed behind position yj, so its entries keep the order of the right
  // list and no set appears twice in another arrangement. X and its position xi stay as they are
  // on this branch.
  for (int j = yj + 1; j < static_cast<int>(right.size()); ++j) {
    y.push_back(right[j]);
    extend(left, right, x, y, xi, j, out);
    y.pop_back();
  }
  // X may grow only while Y holds one attribute, which gives each pair a single path. With left
  // {0, 1} and right {2, 5}, the pair ({0, 1}, {2, 5}) is reached from ({0, 1}, {2}) and not a
  // second time from ({0}, {2, 5}).
  if (y.size() == 1) {
    for (int i = xi + 1; i < static_cast<int>(left.size()); ++i) {
      x.push_back(left[i]);
      extend(left, right, x, y, i, yj, out);
      x.pop_back();
    }
  }
}

// Starts one walk from each pair of single attributes, with the left attribute in the outer loop.
// No bounds apply here; the caller filters the result.
std::vector<Pair> full_order(const std::vector<int>& left, const std::vector<int>& right) {
  std::vector<Pair> out;
  for (std::size_t i = 0; i < left.size(); ++i) {
    for (std::size_t j = 0; j < right.size(); ++j) {
      std::vector<int> x{left[i]};
      std::vector<int> y{right[j]};
      extend(left, right, x, y, static_cast<int>(i), static_cast<int>(j), out);
    }
  }
  return out;
}

// Runs the order to its end. From a resumed order it therefore returns just the pairs that remain.
std::vector<Pair> drain(pairmerge::PairOrder& order) {
  std::vector<Pair> out;
  std::vector<int> x;
  std::vector<int> y;
  while (order.next(x, y)) {
    // Entry 0 of x and y holds the count of attributes, so the copy starts at entry 1 to be
    // comparable with the plain lists of full_order.
    out.emplace_back(std::vector<int>(x.begin() + 1, x.end()),
                     std::vector<int>(y.begin() + 1, y.end()));
  }
  return out;
}

// A problem over attributes 0 .. count-1 with the given right attributes, exclusions and
// bounds, partitioned as the set-up does.
pairmerge::MergeProblem problem_of(int count, std::vector<int> right, std::vector<int> excluded,
                                   int max_x, int max_y) {
  pairmerge::MergeProblem problem;
  problem.attributes.right_attributes = std::move(right);
  problem.attributes.right_count = static_cast<int>(problem.attributes.right_attributes.size());
  pairmerge::partition_attributes(count, problem.attributes);
  // Exclusion comes after the partition. An excluded right attribute taken out beforehand would no
  // longer be known as a right one, and the partition would list it on the left.
  pairmerge::exclude_attributes(excluded, problem.attributes);
  problem.max_x = max_x;
  problem.max_y = max_y;
  return problem;
}

}  // namespace

// Compares PairOrder with an independent reference, pair by pair and in sequence, then restarts it
// behind every pair of that reference.
TEST(PairOrder, BoundsKeepExactlyThePairsThatFitInTheirOrder) {
  struct Case {
    std::vector<int> excluded;
    int max_x;
    int max_y;
  };
  // With right attributes 2, 5 and 8 the left ones are 0, 1, 3, 4, 6 and 7. The cases exclude from
  // the left alone, from both sides and from the right alone; a bound of 0 means no bound, and 9
  // exceeds the length of either list.
  const Case cases[] = {{{}, 0, 0}, {{}, 1, 1}, {{}, 2, 1}, {{}, 1, 3},
                        {{}, 3, 2}, {{1, 7}, 2, 2}, {{0, 8}, 0, 0}, {{2}, 9, 9}};
  for (const Case& c : cases) {
    const pairmerge::MergeProblem problem = problem_of(9, {2, 5, 8}, c.excluded, c.max_x, c.max_y);
    // The reference: the full order over the attributes left after the exclusions, filtered.
    std::vector<Pair> expected;
    for (const Pair& p : full_order(problem.attributes.left_attributes,
                                    problem.attributes.right_attributes)) {
      if ((c.max_x == 0 || static_cast<int>(p.first.size()) <= c.max_x) &&
          (c.max_y == 0 || static_cast<int>(p.second.size()) <= c.max_y)) {
        expected.push_back(p);
      }
    }
    // The reference is built from the same lists as the order under test, so an exclusion that
    // removed nothing would go unnoticed in the comparison below. This checks the lists' effect
    // directly.
    for (int a : c.excluded) {
      for (const Pair& p : expected) {
        ASSERT_EQ(std::count(p.first.begin(), p.first.end(), a), 0);
        ASSERT_EQ(std::count(p.second.begin(), p.second.end(), a), 0);
      }
    }
    pairmerge::PairOrder order(problem);
    const std::vector<Pair> got = drain(order);
    EXPECT_EQ(got, expected) << "max_x " << c.max_x << ", max_y " << c.max_y;
    // The count is a double, yet exact equality is sound for whole numbers this small. Bounds 2
    // and 1 without exclusions give (6 + 15) x 3 = 63.
    EXPECT_EQ(pairmerge::pair_count(problem), static_cast<double>(expected.size()));
    // Going on after any pair gives the rest of the order.
    for (std::size_t k = 0; k < expected.size(); ++k) {
      // Each restart uses a fresh order, so nothing carries over from the previous one. For the
      // last pair the expected remainder is empty, and next must give nothing at once.
      pairmerge::PairOrder resumed(problem);
      ASSERT_TRUE(resumed.resume_after(expected[k].first, expected[k].second));
      ASSERT_EQ(drain(resumed), std::vector<Pair>(expected.begin() + static_cast<long>(k) + 1,
                                                  expected.end()))
          << "after pair " << k;
    }
  }
}

TEST(PairOrder, ManyLeftAttributesWithSmallBoundsStartAtOnce) {
  // 30 left and 4 right attributes: about 16 billion pairs in full; with X at most 3 and Y
  // at most 2 the order holds (30 + 435 + 4060) x (4 + 6) of them and the first come at once.
  const pairmerge::MergeProblem problem = problem_of(34, {30, 31, 32, 33}, {}, 3, 2);
  EXPECT_EQ(pairmerge::pair_count(problem), 4525.0 * 10.0);
  pairmerge::PairOrder order(problem);
  std::vector<int> x;
  std::vector<int> y;
  long long count = 0;
  while (order.next(x, y)) {
    ASSERT_LE(x[0], 3);
    ASSERT_LE(y[0], 2);
    ++count;
  }
  EXPECT_EQ(count, 45250);
  // A pair outside the bounds, or of attributes not in the lists, is no place to go on from.
  pairmerge::PairOrder other(problem);
  EXPECT_FALSE(other.resume_after({0, 1, 2, 3}, {30}));
  EXPECT_FALSE(other.resume_after({0}, {30, 31, 32}));
  EXPECT_FALSE(other.resume_after({30}, {31}));
  // Both attributes are in the left list and the size fits, but 2 before 1 is not the list's
  // order, so the search never forms this X.
  EXPECT_FALSE(other.resume_after({2, 1}, {30}));
}

TEST(Exclusions, ByNumberOrNameAndRefusedWhenNoAttribute) {
  // The result is ascending and without duplicates, whatever the order and repetition of the
  // input.
  EXPECT_EQ(pairmerge::resolve_exclusions({"3", "1", "3"}, 5, nullptr, "t.txt"),
            (std::vector<int>{1, 3}));
  const mining::AttributeNames names({"a", "b", "4", "d", "e"});
  // A name first, then a number: "4" names attribute 2.
  EXPECT_EQ(pairmerge::resolve_exclusions({"d", "4", "0"}, 5, &names, "t.csv"),
            (std::vector<int>{0, 2, 3}));
  // With five attributes the numbers run from 0 to 4, so 5 is the first one refused.
  EXPECT_THROW(pairmerge::resolve_exclusions({"5"}, 5, nullptr, "t.txt"), mining::InputError);
  EXPECT_THROW(pairmerge::resolve_exclusions({"x"}, 5, nullptr, "t.txt"), mining::InputError);
  try {
    pairmerge::resolve_exclusions({"dd"}, 5, &names, "t.csv");
    FAIL();
  } catch (const mining::InputError& e) {
    // The message has to quote the existing name d as a near match. The quotes matter: the refused
    // text dd in quotes does not contain d in quotes, so echoing the input is not enough.
    EXPECT_NE(std::string(e.what()).find("\"d\""), std::string::npos) << e.what();
  }
}

TEST(Duration, AcceptedFormsAndRefusedOnes) {
  // Parts add up: 1d2h3m4s is 86400 + 7200 + 180 + 4 = 93784 seconds. Leading zeros are accepted.
  const std::pair<const char*, double> good[] = {
      {"90s", 90}, {"45m", 2700}, {"8h", 28800}, {"1h30m", 5400}, {"2d", 172800},
      {"1d2h3m4s", 93784}, {"007s", 7}};
  for (const auto& [text, seconds] : good) {
    EXPECT_EQ(mining::parse_duration(text), seconds) << text;
  }
  // Refused are a missing number or unit, a total of zero, signs, fractions, blanks, capital
  // units, units repeated or not going from large to small, and amounts that are too large.
  for (const char* text : {"", "90", "s", "0s", "0h0m", "1.5h", "-5s", "+5s", "5 s", "5S",
                           "30m1h", "1h1h", "5sec", "10001d", "99999999999999999999s"}) {
    EXPECT_FALSE(mining::parse_duration(text)) << text;
  }
}

TEST(CheckpointFile, ReadsBackWhatItWroteAndRefusesAnythingElse) {
  testing_support::TempDir dir;
  const std::string file = dir.file("ck");
  mining::CheckpointHeader header{
      "pairmerge", "1.0.0", {{"argument 1", "in.txt"}, {"--max-x", "3"}}};
  // The explicit length of 17 keeps the NUL byte and what follows it; without it the string would
  // end after the fifth character.
  const std::string body("state\0with\xff bytes", 17);
  ASSERT_TRUE(mining::write_checkpoint(file, header, body));
  std::string error;
  EXPECT_EQ(mining::read_checkpoint(file, header, error), body);

  // refused(header, part of the line)
  const auto refused = [&](const mining::CheckpointHeader& h, const std::string& part) {
    std::string why;
    EXPECT_FALSE(mining::read_checkpoint(file, h, why));
    EXPECT_NE(why.find(part), std::string::npos) << why;
    // The reason must fit on one line, whichever check refused the file.
    EXPECT_EQ(why.find('\n'), std::string::npos);
  };
  refused({"pairsift", "1.0.0", header.settings}, "not by pairsift");
  refused({"pairmerge", "1.1.0", header.settings}, "version \"1.0.0\"; this is version 1.1.0");
  refused({"pairmerge", "1.0.0", {{"argument 1", "other.txt"}, {"--max-x", "3"}}},
          "argument 1 \"in.txt\"; this run has \"other.txt\"");
  // A setting recorded in the file but absent from this run is refused as well, not only one with
  // a different value.
  refused({"pairmerge", "1.0.0", {{"argument 1", "in.txt"}}}, "records --max-x");

  // Every shorter file and every flipped byte is refused.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string copy = dir.file("copy");
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before read_checkpoint opens it.
    std::ofstream(copy, std::ios::binary) << bytes.substr(0, n);
    ASSERT_FALSE(mining::read_checkpoint(copy, header, error)) << "length " << n;
    std::string flipped = bytes;
    // Changing the lowest bit alone is the smallest damage a byte can take, and the loop applies
    // it to every position, header and body alike.
    flipped[n] = static_cast<char>(flipped[n] ^ 0x01);
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << flipped;
    ASSERT_FALSE(mining::read_checkpoint(copy, header, error)) << "byte " << n;
  }
  // One surplus byte at the end must be noticed too, so the file has to end exactly where its
  // content does.
  std::ofstream(copy, std::ios::binary) << bytes << "x";
  EXPECT_FALSE(mining::read_checkpoint(copy, header, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;

  // A write that cannot be made leaves the file that was there.
  EXPECT_FALSE(mining::write_checkpoint(dir.file("no/such/folder/ck"), header, "x"));
  EXPECT_EQ(mining::read_checkpoint(file, header, error), body);
}

TEST(Checksum, SameBytesSameValueHoweverSplit) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  mining::Checksum whole;
  whole.add(text);
  // The cut runs from 0 up to and including the full length, so an empty first part and an empty
  // second part are covered.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    mining::Checksum parts;
    parts.add(std::string_view(text).substr(0, cut));
    parts.add(std::string_view(text).substr(cut));
    EXPECT_EQ(parts.value(), whole.value()) << cut;
  }
  mining::Checksum longer;
  // Appends a real NUL byte, making 37 bytes. A zero byte at the end must still change the value.
  longer.add(text + '\0');
  EXPECT_NE(longer.value(), whole.value());
}
