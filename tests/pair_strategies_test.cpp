// The fast strategies of the pair evaluation against the plain ones, on seeded random tables:
// whole console text, result lists bit for bit, report files and measured interval states.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>

#include "engine/reports.h"
#include "pairmerge/interval_merging.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/run.h"
#include "random_tables.h"
#include "test_support.h"

using pairmerge::PairStrategy;
using testing_support::random_table;
using testing_support::RandomTable;

namespace {

// The recipe for one family of random tables and the search run on them. The first four numbers
// and the excluded flag go to random_table; right, categorical and capacity go to the search. The
// right attributes keep their order and may repeat.
struct Shape {
  int rows;
  int attributes;
  int distinct;
  int max_weight;
  std::vector<int> right;
  int categorical;
  int capacity;
  bool excluded;
};

// The position of a shape in this list is part of the random seed and of the failure text, so a
// new shape belongs at the end: inserting one earlier would change the tables of all shapes after
// it.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all{
      {40, 3, 4, 3, {2}, 0, 5, false},
      {150, 4, 12, 2, {2, 3}, 1, 8, true},
      {7, 5, 3, 1, {1, 4}, 2, 3, false},
      {60, 4, 30, 4, {3, 1}, 0, 6, false},  // attribute 1 is on both sides
      {30, 4, 6, 2, {2, 2}, 0, 4, false},   // one right attribute listed twice
      {1, 3, 2, 1, {2}, 0, 2, false},
      {200, 3, 60, 3, {1}, 0, 1, true},
      {90, 3, 40, 0, {0, 2}, 1, 10, false},  // every weight 0 but one
      {50, 6, 5, 9, {4, 5}, 0, 12, false},   // long chains: X sets of up to four attributes
      {1100, 4, 9, 1 << 30, {3}, 1, 6, true},  // two row marks, weights near 2^30
      {45, 5, 2, 2, {1, 3, 4}, 0, 7, false},  // few values: ties in gaps, scores and mi
      {25, 4, 25, 3, {0, 3}, 0, 30, true},    // right attribute 0; values mostly distinct
  };
  return all;
}

// Lists the attributes 0 to m-1; for m = 2 that is 0 and 1, and for m = 0 the list is empty.
std::vector<int> first_attributes(int m) {
  std::vector<int> list;
  for (int i = 0; i < m; ++i) list.push_back(i);
  return list;
}

// Returns a context that has already been through set_up_search, so callers can search or evaluate
// single pairs at once.
pairmerge::MergeContext make_search(const RandomTable& t, const Shape& shape) {
  pairmerge::MergeContext s = testing_support::dense_search(
      t.rows, t.weights, shape.right, first_attributes(shape.categorical), shape.capacity);
  pairmerge::set_up_search(s);
  return s;
}

// Writes the bit pattern of a double as an integer, so that two values compare equal only if all
// 64 bits agree. Decimal text could hide a difference in the last bit, and == would treat 0.0 and
// -0.0 as equal; 1.0 becomes 4607182418800017408.
std::string bits(double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); }

// Every field of every stored result, doubles bit for bit.
std::string result_list_text(const mining::ResultList& list) {
  // Only the first result_count records are read, and in each only the first x_size and y_size
  // entries of the parallel attribute and bound arrays.
  std::ostringstream out;
  for (int i = 0; i < list.result_count; ++i) {
    const mining::ResultRecord& e = list.results[i];
    out << e.x_size << "/" << e.y_size << ":";
    for (int k = 0; k < e.x_size; ++k) {
      out << e.x_attrs[k] << "[" << bits(e.x_low[k]) << "," << bits(e.x_high[k]) << "]";
    }
    for (int k = 0; k < e.y_size; ++k) {
      out << e.y_attrs[k] << "[" << bits(e.y_low[k]) << "," << bits(e.y_high[k]) << "]";
    }
    for (double v : {e.mi, e.ratio, e.entropy, e.recall, e.opp_recall, e.allconf, e.p}) {
      out << " " << bits(v);
    }
    out << "\n";
  }
  return out.str();
}

// What one search leaves behind, all as text, so that two runs are compared with plain string
// equality.
struct Outcome {
  std::string console;
  std::string results;
  std::string reports;
};

// small_key_tables: refinements name cells through tables of keys only up to the rows'
// count, so they also take the way interval by interval.
Outcome run_search(const RandomTable& t, const Shape& shape, PairStrategy strategy,
                   bool small_key_tables = false) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory inside(dir.path());
  pairmerge::MergeContext s = make_search(t, shape);
  // Has to come after make_search, which builds the worker, and before the search that uses the
  // tables.
  if (small_key_tables) s.worker.tally.key_table_floor = 0;
  std::ostringstream console;
  s.sink.console = &console;
  pairmerge::search_pairs(s, strategy);
  mining::write_reports(s.sink.result_list, s.problem.output_file, 0, nullptr, s.sink.reporter());
  Outcome o;
  o.console = console.str();
  o.results = result_list_text(s.sink.result_list);
  // The separator keeps the two files apart, so text that moved from the end of one to the start
  // of the other would still show as a difference.
  o.reports = testing_support::read_file("0-0out.txt") + "|" +
              testing_support::read_file("out.txt");
  return o;
}

// The run with plain cells and plain merging is the reference, and the other three combinations of
// the two settings must match it. The by-cell ones run a second time with small key tables, so
// each random table is searched six times: once for the reference and five times against it.
TEST(PairStrategies, FastRunsMatchThePlainRunExactly) {
  const PairStrategy plain{pairmerge::CellStrategy::kPlain, true};
  const std::vector<PairStrategy> others{{pairmerge::CellStrategy::kByCell, false},
                                         {pairmerge::CellStrategy::kByCell, true},
                                         {pairmerge::CellStrategy::kPlain, false}};
  for (std::size_t k = 0; k < shapes().size(); ++k) {
    const Shape& shape = shapes()[k];
    for (unsigned seed = 1; seed <= 4; ++seed) {
      // Every shape and seed gets its own generator, so a failure can be repeated from the shape
      // and seed in its message; shape 3 with seed 2 starts from 15841.
      std::mt19937 rng(seed * 7919 + static_cast<unsigned>(k));
      const RandomTable t = random_table(rng, shape.rows, shape.attributes, shape.distinct,
                                         shape.max_weight, shape.excluded);
      const Outcome expected = run_search(t, shape, plain);
      // Without any stored result the comparisons below would hold for empty lists and prove
      // little.
      ASSERT_NE(expected.results, "");
      for (const PairStrategy& strategy : others) {
        for (const bool small_key_tables : {false, true}) {
          // The small key tables are tried with the by-cell strategy only.
          if (small_key_tables && strategy.cells != pairmerge::CellStrategy::kByCell) continue;
          const Outcome got = run_search(t, shape, strategy, small_key_tables);
          const std::string where = "shape " + std::to_string(k) + " seed " +
                                    std::to_string(seed) + " cells " +
                                    std::to_string(static_cast<int>(strategy.cells)) +
                                    " plain merging " + std::to_string(strategy.plain_merging) +
                                    " small key tables " + std::to_string(small_key_tables);
          EXPECT_EQ(got.console, expected.console) << where;
          EXPECT_EQ(got.results, expected.results) << where;
          EXPECT_EQ(got.reports, expected.reports) << where;
        }
      }
    }
  }
}

// The interval state of the pair's attributes.
std::string interval_state(const pairmerge::MergeContext& s) {
  // Index 0 of a pair's list holds the number of attributes and the attributes follow from index
  // 1, so {2, 0, 1} means attributes 0 and 1. For each one the merge count, the links within
  // intervals and the absorbed marks are written out.
  std::ostringstream out;
  for (const std::vector<int>* saved : {&s.worker.pair.x, &s.worker.pair.y}) {
    for (int i = 1; i <= (*saved)[0]; ++i) {
      const int a = (*saved)[i];
      out << a << ":" << s.worker.intervals.merge_count[a] << ":";
      for (int v : s.worker.intervals.next_in_interval[a]) out << v << ",";
      for (int v : s.worker.intervals.absorbed[a]) out << v;
      out << ";";
    }
  }
  return out.str();
}

// Takes each pair through two routes on the same context. The plain route balances the pair and
// then restores from the best score; the other balances with balance_pair and restores from the
// worker's record. The best score, the state after balancing and the state after restoring must
// agree between the two.
TEST(PairStrategies, RecordedRestoreReachesTheStateOfTheScoredReplay) {
  for (std::size_t k = 0; k < shapes().size(); ++k) {
    const Shape& shape = shapes()[k];
    for (unsigned seed = 1; seed <= 6; ++seed) {
      std::mt19937 rng(seed * 104729 + static_cast<unsigned>(k));
      const RandomTable t = random_table(rng, shape.rows, shape.attributes, shape.distinct,
                                         shape.max_weight, shape.excluded);
      pairmerge::MergeContext s = make_search(t, shape);
      const int left = s.problem.attributes.left_count;
      const int right = s.problem.attributes.right_count;
      // A reference, not a copy: it is bound once here, and each restore below sees what the
      // worker's record holds at that moment.
      const pairmerge::BalanceRecord& record = s.worker.balance;
      // Every pair of a non-empty X set and a non-empty Y set, in list order.
      for (int xm = 1; xm < (1 << left); ++xm) {
        // Both masks start at 1, which leaves out the empty sets. A set bit picks a position in
        // the attribute list, not an attribute number: xm = 5 takes the first and third left
        // attributes.
        for (int ym = 1; ym < (1 << right); ++ym) {
          std::vector<int> x;
          std::vector<int> y;
          for (int i = 0; i < left; ++i) {
            if (xm & (1 << i)) x.push_back(s.problem.attributes.left_attributes[i]);
          }
          for (int j = 0; j < right; ++j) {
            if (ym & (1 << j)) y.push_back(s.problem.attributes.right_attributes[j]);
          }
          testing_support::set_pair(s, x, y);
          const double plain_best = pairmerge::balance_pair_plain(s.problem, s.worker, nullptr);
          // Each state has to be saved as text right away, because the next call changes the same
          // intervals.
          const std::string plain_end = interval_state(s);
          pairmerge::restore_plain(s.problem, s.worker, plain_best);
          const std::string plain_measured = interval_state(s);

          // The pair is not set again after the plain restore, so balance_pair begins with
          // intervals that are already merged and must still reach the same result as a fresh
          // start.
          const double best = pairmerge::balance_pair(s.problem, s.worker);
          const std::string where = "shape " + std::to_string(k) + " seed " +
                                    std::to_string(seed) + " pair " + std::to_string(xm) +
                                    "/" + std::to_string(ym);
          // Compared as bits, since the best score must be identical and not merely close.
          EXPECT_EQ(std::bit_cast<std::uint64_t>(best), std::bit_cast<std::uint64_t>(plain_best))
              << where;
          EXPECT_EQ(interval_state(s), plain_end) << where;
          pairmerge::restore_recorded(s.problem, s.worker, record);
          EXPECT_EQ(interval_state(s), plain_measured) << where;
        }
      }
    }
  }
}

}  // namespace
