/*
 * Checks the tab-separated result table, first on hand-made values for numbers, lift and sides,
 * then on lists found by real pairmerge and pairsift searches. The search tests recompute the
 * weights in each record straight from the rows, without the search's own counting. They then pass
 * the list to expect_table_matches, which writes the table to a string and parses it back line by
 * line. Numbers are compared by bit pattern, so a cell that loses even the last digit fails.
 */
#include "engine/tsv_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pairsift/sift_context.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/run.h"
#include "pairsift/set_extension.h"
#include "random_tables.h"
#include "sift_support.h"
#include "test_support.h"

namespace {

// Empty fields between separators are kept, but std::getline yields none after a final separator:
// "a\t\tb" gives three fields, "a\t" only one.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

// Comparing patterns tells -0.0 from 0.0 and lets a NaN equal itself, neither of which == does.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every row of the written table: rank, the two sides, and the nine numbers, each read back
// to exactly the record's value.
void expect_table_matches(const mining::ResultList& list, double total,
                          const mining::AttributeNames& names, bool with_intervals) {
  std::ostringstream out;
  mining::write_tsv(out, list, total, names, with_intervals);
  std::istringstream in(out.str());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, mining::kTsvHeader);
  int rank = 0;
  while (std::getline(in, line)) {
    const mining::ResultRecord& r = list.results[rank];
    ++rank;
    const std::vector<std::string> f = split(line, '\t');
    // An assertion rather than an expectation, since the cells up to f[11] are read below.
    ASSERT_EQ(f.size(), 12u) << line;
    EXPECT_EQ(f[0], std::to_string(rank));
    EXPECT_EQ(f[1], mining::tsv_side(r.x_attrs, r.x_low, r.x_high, r.x_size, names,
                                     with_intervals));
    // The order here is the column order: entry k belongs to cell 3 + k, so r.mi is in cell 3 and
    // r.ratio in cell 11. Lift is not stored in the record and is worked out from the total.
    const double expected[] = {r.mi,         r.p,       r.joint_weight,
                               r.recall,     r.opp_recall, r.allconf,
                               mining::result_lift(r, total), r.entropy, r.ratio};
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(bits(std::strtod(f[3 + k].c_str(), nullptr)), bits(expected[k]))
          << "column " << 3 + k << " of rank " << rank << ": " << f[3 + k];
    }
  }
  // Catches a table that ends early, which the loop above would accept.
  EXPECT_EQ(rank, list.result_count);
}

// Weight of the rows of a pairmerge table inside every interval of one or both sides of a
// result, summed plainly in row order.
double plain_weight(const mining::Table& table, const mining::ResultRecord& r, bool x_side,
                    bool y_side) {
  // Whole-number weights add up exactly in a double below 2^53, so callers can compare the sum
  // with EXPECT_EQ. With both sides switched off it would be the weight of all rows.
  double sum = 0.0;
  for (int row = 0; row < table.row_count; ++row) {
    bool inside = true;
    const std::span<const double> v = table.rows[row];
    if (x_side) {
      for (int k = 0; k < r.x_size; ++k) {
        // Both bounds belong to the interval, so a value equal to x_low or x_high is inside.
        inside = inside && v[r.x_attrs[k]] >= r.x_low[k] && v[r.x_attrs[k]] <= r.x_high[k];
      }
    }
    if (y_side) {
      for (int k = 0; k < r.y_size; ++k) {
        inside = inside && v[r.y_attrs[k]] >= r.y_low[k] && v[r.y_attrs[k]] <= r.y_high[k];
      }
    }
    if (inside) sum += table.weights[row];
  }
  return sum;
}

}  // namespace

TEST(TsvReport, NumbersInTheShortestFormThatReadsBack) {
  struct Case {
    double value;
    const char* text;  // nullptr: only the read-back is checked
  };
  // Where the text is null, the value must survive the round trip but its spelling is left open.
  // 5e-324 is the smallest positive double, and -0.0 passes only if its sign is written.
  const std::vector<Case> cases = {
      {2.0, "2"},          {0.5, "0.5"},     {0.1, "0.1"},   {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, nullptr}, {1e-300, nullptr}, {1e20, nullptr}, {5e-324, nullptr},
      {1234567.0, "1234567"}, {-0.0, "-0"},
  };
  for (const Case& c : cases) {
    const std::string text = mining::shortest_number(c.value);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(bits(std::strtod(text.c_str(), nullptr)), bits(c.value)) << text;
  }
}

TEST(TsvReport, LiftIsZeroWhereADivisorIsZero) {
  mining::ResultRecord r;
  r.joint_weight = 2;
  r.x_weight = 4;
  r.y_weight = 3;
  // Joint weight times total over the product of the side weights: 2 * 12 / (4 * 3) = 2.
  EXPECT_EQ(mining::result_lift(r, 12), 2.0 * 12.0 / 12.0);
  r.x_weight = 0;
  // With x_weight 0 the same formula would divide 24 by 0; the result must be 0, not infinity.
  EXPECT_EQ(mining::result_lift(r, 12), 0.0);
}

TEST(TsvReport, SidesByNameOrNumberWithIntervals) {
  // Attribute 1 has an empty name and attribute 7 lies past the end of the list, so both must show
  // as their numbers.
  const mining::AttributeNames names({"colour", "", "size"});
  const std::vector<int> attrs = {0, 1, 2, 7};
  const std::vector<double> low = {0.5, 1, -2, 1e-7};
  const std::vector<double> high = {1.5, 1, 3.25, 1};
  EXPECT_EQ(mining::tsv_side(attrs, low, high, 4, names, true),
            "colour=[0.5,1.5];1=[1,1];size=[-2,3.25];7=[1e-07,1]");
  // The size argument decides how many attributes are shown, not the vector's length: 2 takes the
  // first two of four.
  EXPECT_EQ(mining::tsv_side(attrs, low, high, 2, names, false), "colour;1");
  EXPECT_EQ(mining::tsv_side(attrs, low, high, 0, names, false), "");
}

// An attribute read from texts shows its bounds as the texts they code, made safe for a
// cell; an attribute of numbers beside it keeps its numbers.
TEST(TsvReport, BoundsOfTextAttributesShowTheirTexts) {
  // A text's code is its position in the attribute's list, so for "kind" 0 is "a b" and 2 is the
  // text with the tab. The empty list leaves "size" an attribute of numbers.
  const mining::AttributeNames names({"kind", "size"},
                                     {{"a b", "two\nlines", "tab\there\x01"}, {}});
  EXPECT_EQ(mining::tsv_side({0, 1}, {0, 2}, {1, 2}, 2, names, true),
            "kind=[a b,two\\nlines];size=[2,2]");
  // A raw tab would split the cell and a raw line feed the row, so they come out as backslash
  // escapes, and the control byte as \x01.
  EXPECT_EQ(mining::tsv_side({0}, {2}, {2}, 1, names, true),
            "kind=[tab\\there\\x01,tab\\there\\x01]");
  EXPECT_EQ(mining::tsv_side({0}, {2}, {2}, 1, names, false), "kind");
  // A bound that is no code of the attribute shows as a number.
  EXPECT_EQ(mining::tsv_side({0}, {3}, {3}, 1, names, true), "kind=[3,3]");
}

TEST(TsvReport, PairmergeRowsCarryTheWeightsOfTheirIntervals) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const testing_support::RandomTable t =
        testing_support::random_table(rng, 30 + round * 7, 4, 5, 6, round % 3 == 0);
    pairmerge::MergeContext s = testing_support::dense_search(t.rows, t.weights, {2, 3}, {}, 15);
    std::ostringstream console;
    std::ostringstream errors;
    s.sink.console = &console;
    s.sink.errors = &errors;
    const testing_support::TempDir dir;  // the search rewrites its reports on the way
    // Declared after dir, so it is destroyed first: the old working directory is back before the
    // temporary one is removed.
    const testing_support::WorkingDirectory scratch(dir.path());
    pairmerge::set_up_search(s);
    pairmerge::search_pairs(s);
    const mining::Table& table = s.problem.table;
    const mining::ResultList& list = s.sink.result_list;
    const double total = static_cast<double>(table.total_weight);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(list.result_count, 0);
    for (int i = 0; i < list.result_count; ++i) {
      const mining::ResultRecord& r = list.results[i];
      EXPECT_EQ(r.joint_weight, plain_weight(table, r, true, true)) << i;
      EXPECT_EQ(r.x_weight, plain_weight(table, r, true, false)) << i;
      EXPECT_EQ(r.y_weight, plain_weight(table, r, false, true)) << i;
      // Exact equality holds because p must come from this same single division.
      EXPECT_EQ(r.p, r.joint_weight / total) << i;
    }
    // Only attributes 0 and 1 have names here, so a side holding a later attribute shows its
    // number.
    expect_table_matches(list, total, mining::AttributeNames({"a", "b"}), true);
  }
}

TEST(TsvReport, PairsiftRowsCarryTheRowCountsOfTheirSides) {
  std::mt19937 rng(99);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const sift_support::Rows rows = sift_support::clustered_rows(rng, 60, 9, 3, 0.1);
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = sift_support::sift_search(rows, 4, console, errors, 20);
    pairsift::set_up_search(s);
    pairsift::seed_pairs(s);
    // Counts the rows that contain every attribute of the chosen sides. A side whose flag is false
    // skips its loop and so sets no condition.
    const auto count = [&rows](const mining::ResultRecord& r, bool x_side, bool y_side) {
      double n = 0;
      for (const std::vector<int>& row : rows) {
        const auto has = [&row](int a) {
          return std::find(row.begin(), row.end(), a) != row.end();
        };
        bool inside = true;
        for (int k = 0; x_side && k < r.x_size; ++k) inside = inside && has(r.x_attrs[k]);
        for (int k = 0; y_side && k < r.y_size; ++k) inside = inside && has(r.y_attrs[k]);
        if (inside) n += 1;
      }
      return n;
    };
    ASSERT_GT(s.result_list.result_count, 0);
    for (int i = 0; i < s.result_list.result_count; ++i) {
      const mining::ResultRecord& r = s.result_list.results[i];
      EXPECT_EQ(r.joint_weight, count(r, true, true)) << i;
      EXPECT_EQ(r.x_weight, count(r, true, false)) << i;
      EXPECT_EQ(r.y_weight, count(r, false, true)) << i;
    }
    // Each row counts once, so the total for the lift is the number of rows.
    expect_table_matches(s.result_list, static_cast<double>(s.table.row_count),
                         mining::AttributeNames(), false);
  }
}
