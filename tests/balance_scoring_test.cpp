// The incremental scoring of the balancing search against the cached full re-sum and the
// plain recomputation: the same merges, checkpoints, differences (bit for bit where the
// search takes them exactly, a lower bound above the best elsewhere), end state and measured
// state on seeded tables with many values, many rows, ties, equal columns, zero weights and
// categorical attributes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <sstream>

#include "pairmerge/interval_merging.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "random_tables.h"
#include "test_support.h"

namespace {

// Shape of one random table. The attributes in right form the right side of the search, and the
// first categorical attributes, numbered from 0, are treated as categorical.
struct Case {
  const char* name;
  int rows;
  int attributes;
  int distinct;
  int max_weight;
  std::vector<int> right;
  int categorical;
  // Attribute copies[i].second takes the values of attribute copies[i].first.
  std::vector<std::pair<int, int>> copies;
};

// Built once on the first call; the returned reference stays valid for the rest of the run. In the
// case with copies {0, 2} and {1, 3}, right attributes 2 and 3 repeat columns 0 and 1, so both
// sides offer identical columns.
const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"many values", 400, 4, 300, 3, {3}, 0, {}},
      {"many values, two right", 300, 5, 250, 2, {3, 4}, 0, {}},
      {"equal columns across the sides", 200, 4, 120, 2, {2, 3}, 0, {{0, 2}, {1, 3}}},
      {"equal columns on one side", 250, 4, 150, 3, {3}, 0, {{0, 1}}},
      {"mostly zero weights", 300, 4, 200, 0, {3}, 0, {}},
      {"categorical and continuous", 200, 5, 80, 2, {4}, 2, {}},
      {"few values: ties", 300, 4, 4, 1, {2, 3}, 0, {}},
      {"right attribute also left", 150, 4, 100, 2, {3, 1}, 0, {}},
      {"many rows: small terms", 60000, 3, 90, 2, {2}, 0, {}},
  };
  return all;
}

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 are equal as doubles but give different
// text here.
std::string bits(double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); }

// One line of text per record, so that a single EXPECT_EQ compares everything and prints both
// versions on a mismatch. Merges x, x, y with one checkpoint at 2 give "xxy|2:d,|b", where d and b
// are the bit patterns of the difference and of the best. The two checkpoint vectors run in
// parallel and must have the same length.
std::string record_text(const pairmerge::BalanceRecord& r) {
  std::ostringstream out;
  for (pairmerge::Side s : r.merges) out << (s == pairmerge::Side::kX ? 'x' : 'y');
  out << "|";
  for (std::size_t i = 0; i < r.checkpoint_merges.size(); ++i) {
    out << r.checkpoint_merges[i] << ":" << bits(r.checkpoint_difference[i]) << ",";
  }
  out << "|" << bits(r.best);
  return out.str();
}

// The record without its checkpoint differences.
std::string merges_text(const pairmerge::BalanceRecord& r) {
  std::ostringstream out;
  for (pairmerge::Side s : r.merges) out << (s == pairmerge::Side::kX ? 'x' : 'y');
  out << "|";
  for (int m : r.checkpoint_merges) out << m << ",";
  out << "|" << bits(r.best);
  return out.str();
}

// A fast record's differences against the exact ones: each is the exact difference, or a
// lower bound of it above the best (so that the restore can never stop there).
void expect_differences_bounded(const pairmerge::BalanceRecord& fast,
                                const pairmerge::BalanceRecord& exact, const std::string& where) {
  // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves only this
  // helper; the calling test carries on with its next check.
  ASSERT_EQ(fast.checkpoint_difference.size(), exact.checkpoint_difference.size()) << where;
  for (std::size_t i = 0; i < fast.checkpoint_difference.size(); ++i) {
    const double f = fast.checkpoint_difference[i];
    const double e = exact.checkpoint_difference[i];
    // Identical bits settle the checkpoint. Otherwise both strict checks below apply: with best
    // 0.10 and an exact difference of 0.30, a fast value of 0.25 passes, 0.35 fails the first
    // check and 0.05 the second.
    if (std::bit_cast<std::uint64_t>(f) == std::bit_cast<std::uint64_t>(e)) continue;
    EXPECT_LT(f, e) << where << " checkpoint " << i;
    EXPECT_GT(f, fast.best) << where << " checkpoint " << i;
  }
}

// Text of the intervals of the current pair only; attributes outside the pair do not show. Each
// set keeps its size in element 0 and its attributes from element 1 on, so {2, 0, 3} visits
// attributes 0 and 3. Attribute 0 with merge count 2 and absorbed entries 0, 1, 1, 0 becomes
// "0:2:0110;".
std::string interval_state(const pairmerge::MergeContext& s) {
  std::ostringstream out;
  for (const std::vector<int>* set : {&s.worker.pair.x, &s.worker.pair.y}) {
    for (int i = 1; i <= (*set)[0]; ++i) {
      const int a = (*set)[i];
      out << a << ":" << s.worker.intervals.merge_count[a] << ":";
      for (int v : s.worker.intervals.absorbed[a]) out << v;
      out << ";";
    }
  }
  return out.str();
}

}  // namespace

// Runs the cached, plain and incremental searches one after another on the same worker, for every
// non-empty choice of left and right attributes. They share the intervals, so each result is saved
// as text or copied before the next call changes it.
TEST(BalanceScoring, IncrementalMatchesCachedAndPlainOnEveryPair) {
  for (const Case& c : cases()) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed * 31337);
      testing_support::RandomTable t =
          testing_support::random_table(rng, c.rows, c.attributes, c.distinct, c.max_weight, false);
      // Columns are copied before dense_search receives the rows, so the search is built on the
      // equal columns.
      for (auto [from, to] : c.copies) {
        for (auto& row : t.rows) row[to] = row[from];
      }
      std::vector<int> categorical;
      for (int a = 0; a < c.categorical; ++a) categorical.push_back(a);
      pairmerge::MergeContext s =
          testing_support::dense_search(t.rows, t.weights, c.right, categorical, 10);
      pairmerge::set_up_search(s);
      const int left = s.problem.attributes.left_count;
      const int right = s.problem.attributes.right_count;
      // Each set bit of a mask picks one position. Starting at 1 leaves out the empty side: with
      // left_count 3, xm runs from 1 to 7, and 5 (binary 101) takes positions 0 and 2.
      for (int xm = 1; xm < (1 << left); ++xm) {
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
          const std::string where = std::string(c.name) + " seed " + std::to_string(seed) +
                                    " pair " + std::to_string(xm) + "/" + std::to_string(ym);

          pairmerge::balance_pair_cached(s.problem, s.worker);
          // Has to be a copy: balance_pair below puts its own record into the same member.
          const pairmerge::BalanceRecord cached = s.worker.balance;
          const std::string cached_end = interval_state(s);

          pairmerge::BalanceRecord plain;
          const double plain_best = pairmerge::balance_pair_plain(s.problem, s.worker, &plain);
          EXPECT_EQ(record_text(plain), record_text(cached)) << where;
          // Goes back from the end of the search to the state that belongs to the plain best; its
          // text is what restore_recorded must reproduce.
          pairmerge::restore_plain(s.problem, s.worker, plain_best);
          const std::string measured = interval_state(s);

          // Nothing is reset between the searches here, so equal results also depend on each one
          // starting afresh from whatever state the last one left.
          pairmerge::balance_pair(s.problem, s.worker);
          // Checkpoint differences are left out of this comparison because the fast search may
          // record bounds for them; the next line holds those to their own rule.
          EXPECT_EQ(merges_text(s.worker.balance), merges_text(cached)) << where;
          expect_differences_bounded(s.worker.balance, cached, where);
          EXPECT_EQ(interval_state(s), cached_end) << where;
          // Comes after the end state has been compared, since restoring changes the intervals.
          pairmerge::restore_recorded(s.problem, s.worker, s.worker.balance);
          EXPECT_EQ(interval_state(s), measured) << where;
        }
      }
    }
  }
}

// Follows one side, {0, 1}, through its merges and holds the running SetScore against
// interval_score, which works on the worker's intervals without being handed the cache.
TEST(BalanceScoring, ExactScoreOfASideEqualsTheFullWalkAfterEveryMerge) {
  std::mt19937 rng(2024);
  const testing_support::RandomTable t = testing_support::random_table(rng, 500, 3, 400, 3, false);
  pairmerge::MergeContext s = testing_support::dense_search(t.rows, t.weights, {2}, {}, 10);
  pairmerge::set_up_search(s);
  testing_support::set_pair(s, {0, 1}, {2});
  pairmerge::reset_intervals(s.problem, s.worker);
  pairmerge::IntervalScoreCache& cache = s.worker.score_cache;
  // The order matters: the intervals are reset, the cache starts from the pair, and the side then
  // starts from the cache.
  cache.start(s.problem, s.worker.pair);
  pairmerge::SetScore side;
  side.start(s.problem, cache, s.worker.pair.x, true);
  for (int step = 0; step < 900; ++step) {
    const pairmerge::GapMerge g = pairmerge::merge_gap(s.problem, s.worker, s.worker.pair.x);
    // A negative attribute means that no merge is left; 900 is only an upper limit on the steps.
    if (g.attribute < 0) break;
    // Walks down to the first value of the interval below the gap. With index 6 and absorbed
    // entries nonzero at 6 and 5 but zero at 4, head becomes 4. The interval above the gap starts
    // at index + 1.
    int head = g.index;
    while (s.worker.intervals.absorbed[g.attribute][head] != 0) --head;
    // Both old terms must be read before cache.merged, after which the entry at head stands for
    // the joined interval.
    const double first = cache.term(g.attribute, head);
    const double second = cache.term(g.attribute, g.index + 1);
    cache.merged(s.problem, s.worker.intervals, g.attribute, g.index);
    // The side swaps two old terms for one new term, which is why it needs all three values and
    // the cache already updated.
    side.merged(cache, g.attribute, head, g.index + 1, first, second,
                cache.term(g.attribute, head));
    const double full = pairmerge::interval_score(s.problem, s.worker, s.worker.pair.x);
    // The bounds hold before the exact score is taken; asking only every few merges lets
    // several merges pile up. They are tight enough to settle all but near ties.
    EXPECT_LE(side.low(), full) << step;
    EXPECT_GE(side.high(), full) << step;
    EXPECT_LE(side.high() - side.low(), 1e-9 * full) << step;
    // Exact scores are taken at steps 0, 7, 14 and so on, so after the first one seven merges have
    // piled up each time.
    if (step % 7 == 0) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(side.exact(cache)), std::bit_cast<std::uint64_t>(full))
          << step;
    }
  }
}
