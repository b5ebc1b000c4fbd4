// The commit of by-cell outcomes, which skips a row whose offer would only repeat its cell's
// last one, against the same outcomes offered row by row in full.
#include "pairmerge/merge_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pairmerge/cell_measure.h"
#include "pairmerge/cell_offer.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "test_support.h"

namespace {

using pairmerge::PairOutcome;

// Every field of the stored results, bit for bit, one line per result.
std::string list_bits(const mining::ResultList& list) {
  std::ostringstream out;
  const auto bits = [&out](double v) { out << std::bit_cast<std::uint64_t>(v) << ' '; };
  for (int i = 0; i < list.result_count; ++i) {
    const mining::ResultRecord& e = list.results[i];
    out << e.x_size << ' ' << e.y_size << " |";
    for (int j = 0; j < e.x_size; ++j) {
      out << e.x_attrs[j] << ' ';
      bits(e.x_low[j]);
      bits(e.x_high[j]);
    }
    out << '|';
    for (int j = 0; j < e.y_size; ++j) {
      out << e.y_attrs[j] << ' ';
      bits(e.y_low[j]);
      bits(e.y_high[j]);
    }
    out << '|';
    for (double v : {e.mi, e.ratio, e.entropy, e.recall, e.opp_recall, e.allconf, e.p,
                     e.joint_weight, e.x_weight, e.y_weight}) {
      bits(v);
    }
    out << '\n';
  }
  return out.str();
}

// A random by-cell outcome of the pair (x, y) over the context's table: each attribute's
// distinct values cut into random runs, the rows' cells the distinct runs they meet, each
// cell's information drawn from a few values (so many cells tie) and now and then NaN.
PairOutcome random_outcome(const pairmerge::MergeContext& s, const std::vector<int>& x,
                           const std::vector<int>& y, std::mt19937& rng, bool with_nan) {
  const mining::ValueDomains& d = s.problem.domains;
  PairOutcome out;
  out.x.assign(1, static_cast<int>(x.size()));
  out.x.insert(out.x.end(), x.begin(), x.end());
  out.y.assign(1, static_cast<int>(y.size()));
  out.y.insert(out.y.end(), y.begin(), y.end());
  std::vector<int> attrs = x;
  attrs.insert(attrs.end(), y.begin(), y.end());
  out.bounds_by_interval = true;
  out.interval_of_value.assign(attrs.size(), {});
  out.interval_low.assign(attrs.size(), {});
  out.interval_high.assign(attrs.size(), {});
  std::bernoulli_distribution cut(0.35);
  for (std::size_t p = 0; p < attrs.size(); ++p) {
    const int a = attrs[p];
    for (int v = 0; v < d.distinct_count[a]; ++v) {
      if (v == 0 || cut(rng)) {
        out.interval_low[p].push_back(d.distinct_values[a][v]);
        out.interval_high[p].push_back(d.distinct_values[a][v]);
      } else {
        out.interval_high[p].back() = d.distinct_values[a][v];
      }
      out.interval_of_value[p].push_back(static_cast<int>(out.interval_low[p].size()) - 1);
    }
  }
  std::map<std::vector<int>, int> cell_of_key;
  const int rows = s.problem.table.row_count;
  out.cell_of_row.resize(rows);
  for (int r = 0; r < rows; ++r) {
    std::vector<int> key;
    for (std::size_t p = 0; p < attrs.size(); ++p) {
      key.push_back(out.interval_of_value[p][d.row_value[attrs[p]][r]]);
    }
    const auto [at, added] = cell_of_key.emplace(key, static_cast<int>(cell_of_key.size()));
    out.cell_of_row[r] = at->second;
  }
  out.size_cells(static_cast<int>(cell_of_key.size()));
  std::uniform_int_distribution<int> level(0, 5);
  std::uniform_int_distribution<int> weight(1, 9);
  std::uniform_int_distribution<int> rare(0, 30);
  out.best_cell_mi = -std::numeric_limits<double>::infinity();
  for (std::size_t c = 0; c < out.cell_sums.size(); ++c) {
    PairOutcome::CellSums& sums = out.cell_sums[c];
    sums.mi = 0.1 * level(rng);
    if (with_nan && rare(rng) == 0) sums.mi = std::numeric_limits<double>::quiet_NaN();
    sums.joint_weight = weight(rng);
    sums.x_weight = sums.joint_weight + weight(rng);
    sums.y_weight = sums.joint_weight + weight(rng);
    out.cell_excluded[c] = rare(rng) == 0 ? 1 : 0;
    if (sums.mi > out.best_cell_mi) out.best_cell_mi = sums.mi;
  }
  return out;
}

// The reference commit of an outcome's offers: every row's candidate built and offered in
// row order, through the shortcut for a stored twin or in full.
void offer_every_row(mining::ResultList& list, const PairOutcome& outcome,
                     const mining::Table& table, const mining::ValueDomains& domains) {
  mining::ResultRecord& c = list.candidate;
  const int m = outcome.x[0];
  const int k = outcome.y[0];
  for (int r = 0; r < table.row_count; ++r) {
    const int cell = outcome.cell_of_row[r];
    const PairOutcome::CellSums& sums = outcome.cell_sums[cell];
    c.x_size = 0;
    c.y_size = 0;
    if (!list.admits(sums.mi) || outcome.cell_excluded[cell] != 0) continue;
    bool excluded = false;
    for (int p = 0; p < m + k && !excluded; ++p) {
      const int a = p < m ? outcome.x[p + 1] : outcome.y[p - m + 1];
      const int interval = outcome.interval_of_value[p][domains.row_value[a][r]];
      const double v = table.rows[r][a];
      const double low = std::min(v, outcome.interval_low[p][interval]);
      const double high = std::max(v, outcome.interval_high[p][interval]);
      excluded = high == mining::kExcludedValue;
      (p < m ? c.x_attrs : c.y_attrs)[p < m ? p : p - m] = a;
      (p < m ? c.x_low : c.y_low)[p < m ? p : p - m] = low;
      (p < m ? c.x_high : c.y_high)[p < m ? p : p - m] = high;
      if (p == m - 1) c.x_size = m;
      if (p == m + k - 1) c.y_size = k;
    }
    if (excluded) continue;
    mining::Measures measures;
    measures.current_mi = sums.mi;
    pairmerge::set_cell_measures(measures, sums.joint_weight, sums.x_weight, sums.y_weight,
                                 static_cast<double>(table.total_weight));
    if (pairmerge::reoffer_stored_twin(list, measures)) continue;
    list.offer_candidate(measures);
  }
}

// A random non-empty subset of the listed attributes, ascending.
std::vector<int> some_of(const std::vector<int>& attrs, std::mt19937& rng) {
  std::vector<int> chosen;
  while (chosen.empty()) {
    for (int a : attrs) {
      if (std::bernoulli_distribution(0.5)(rng)) chosen.push_back(a);
    }
  }
  return chosen;
}

}  // namespace

// Many pairs of random outcomes committed by the sink, which skips repeated offers, and
// offered row by row: after every pair both lists hold the same results bit for bit, and the
// candidate ends the same. Tables with both signs of zero, and
// outcomes with NaN information, take the paths where only some repeats may be skipped.
TEST(CommitCells, SkippedRepeatsLeaveTheListOfFullOffers) {
  std::mt19937 rng(22);
  for (int round = 0; round < 48; ++round) {
    const bool both_zeros = round % 3 == 1;
    const bool with_nan = round % 4 == 3;
    const int attributes = 5;
    const int rows = 60 + 40 * (round % 4);
    std::uniform_int_distribution<int> value(0, 3 + round % 3);
    std::vector<std::vector<double>> table(rows, std::vector<double>(attributes));
    for (auto& row : table) {
      for (double& v : row) {
        v = value(rng);
        if (both_zeros && v == 0.0 && std::bernoulli_distribution(0.5)(rng)) v = -0.0;
      }
    }
    pairmerge::MergeContext s = testing_support::dense_search(table, std::vector<int>(rows, 1),
                                                              {3, 4}, {}, 3 + 7 * (round % 6));
    pairmerge::set_up_search(s);
    std::ostringstream console;
    std::ostringstream errors;
    s.sink.console = &console;
    s.sink.errors = &errors;
    mining::ResultList full;
    full.allocate(s.sink.result_list.number_of_result, 3, 2);
    for (int pair = 0; pair < 40; ++pair) {
      const PairOutcome outcome =
          random_outcome(s, some_of({0, 1, 2}, rng), some_of({3, 4}, rng), rng, with_nan);
      // The sink reads the cells in the packed form an outcome of the search holds.
      PairOutcome packed = outcome;
      std::vector<int> cells = outcome.cell_of_row;
      packed.set_cells(cells, static_cast<int>(outcome.cell_sums.size()), pair % 2 == 0);
      ASSERT_EQ(packed.cell_bytes, 1);
      pairmerge::commit_cells(s.sink, packed, s.problem.table, s.problem.domains);
      offer_every_row(full, outcome, s.problem.table, s.problem.domains);
      const std::string where = "round " + std::to_string(round) + " pair " + std::to_string(pair);
      ASSERT_EQ(list_bits(s.sink.result_list), list_bits(full)) << where;
      const mining::ResultRecord& c = s.sink.result_list.candidate;
      const mining::ResultRecord& f = full.candidate;
      ASSERT_EQ(c.x_size, f.x_size) << where;
      ASSERT_EQ(c.y_size, f.y_size) << where;
    }
  }
}

// An outcome keeps its rows' cells in one byte up to 256 cells, two up to 65,536, else four,
// and reads every row's cell back, whether it keeps the storage of the other forms or not.
TEST(PairOutcomeCells, TheNarrowestFormHoldsEveryCell) {
  const struct {
    int count;
    int bytes;
  } cases[] = {{1, 1}, {256, 1}, {257, 2}, {65536, 2}, {65537, 4}, {1 << 20, 4}};
  std::mt19937 rng(3);
  PairOutcome outcome;
  for (const bool keep : {false, true}) {
    for (const auto& c : cases) {
      std::vector<int> cells(70000);
      std::uniform_int_distribution<int> cell(0, c.count - 1);
      for (int& v : cells) v = cell(rng);
      cells[0] = c.count - 1;
      const std::vector<int> expected = cells;
      outcome.set_cells(cells, c.count, keep);
      ASSERT_EQ(outcome.cell_bytes, c.bytes) << c.count;
      for (int r = 0; r < static_cast<int>(expected.size()); ++r) {
        ASSERT_EQ(outcome.cell(r), expected[static_cast<std::size_t>(r)]) << c.count << " row " << r;
      }
    }
  }
}
