// The increment of one extension step, counted over cached row partitions.
//
// The conditions of the walk are the groups of a partition of R(E_0) (rows without E_d
// before rows with it, E_1 slowest), each narrowed by O_0, O_1, ... of the other side. Every
// row of R(E_0) lies in one group and reaches some depth into O_0, O_1, ... (the number of
// leading O attributes present in it). The condition sizes then follow from the groups and
// depths alone, and the counts that involve the new attribute E_m from the rows of
// R(E_0) in which E_m is present. Siblings in the search share the partition and the depths,
// so each step costs about min(|R(E_0)|, |R(E_m)|) row look-ups plus one pass over the
// groups.
#include "pairsift/extension_increment.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "pairsift/row_sets.h"
#include "pairsift/sift_context.h"

namespace pairsift {

double conditional_term(int x_rows, int y_rows, int both_rows, int condition_rows, int n) {
  const double f = static_cast<double>(both_rows);
  const double c = static_cast<double>(condition_rows);
  const double a = static_cast<double>(x_rows);
  const double b = static_cast<double>(y_rows);
  return (f / static_cast<double>(n)) * (std::log((f * c) / (a * b)) / std::log(2.0));
}

namespace {

// Sizes a per-row array (group or reach) for the rows count.
void size_per_row(std::vector<int>& per_row, int rows) {
  if (static_cast<int>(per_row.size()) < rows) per_row.resize(rows);
}

// Level 0: every row of R(E_0) in one group; also the reach of each row into the other side.
void build_first_level(const SiftProblem& s, SidePartitions& cache, int first,
                       const int* other, int k) {
  RowPartition& level = cache.levels[0];
  const int width = k + 2;
  const std::vector<int>& rows = present_rows(s, first);
  level.attribute = first;
  level.rows.assign(rows.begin(), rows.end());
  level.ends.assign(1, static_cast<int>(rows.size()));
  level.all_present = 0;
  level.reach_count.assign(width, 0);
  size_per_row(cache.group_of, s.table.row_count);
  size_per_row(cache.reach, s.table.row_count);
  cache.group_level = 0;

  std::vector<PresenceTest> tests;
  tests.reserve(k + 1);
  for (int j = 0; j <= k; ++j) tests.emplace_back(s, other[j]);
  for (int r : rows) {
    // Rows ascend, so each test is asked in ascending order; a row that stops early skips
    // the later tests, which still see every row asked before.
    int depth = 0;
    while (depth <= k && tests[depth](r)) ++depth;
    cache.reach[r] = depth;
    cache.group_of[r] = 0;
    ++level.reach_count[depth];
  }
  for (int j = width - 2; j >= 0; --j) level.reach_count[j] += level.reach_count[j + 1];
}

// Level d from level d-1: every group split by attribute a into its rows without a, then
// its rows with a, empty parts left out.
void refine_level(const SiftProblem& s, SidePartitions& cache, int d, int a, int k) {
  const RowPartition& coarser = cache.levels[d - 1];
  RowPartition& level = cache.levels[d];
  const int width = k + 2;
  level.attribute = a;
  level.rows.resize(coarser.rows.size());
  level.ends.clear();
  level.reach_count.clear();
  level.all_present = -1;
  std::vector<int>& group_of = cache.group_of;
  cache.group_level = d;
  const std::vector<int>& reach = cache.reach;

  // Writes the rows [from, to) of level.rows as the next group.
  const auto close_group = [&](int from, int to) {
    if (from == to) return;
    const int g = static_cast<int>(level.ends.size());
    level.ends.push_back(to);
    level.reach_count.resize(level.reach_count.size() + width, 0);
    int* counts = level.reach_count.data() + static_cast<std::size_t>(g) * width;
    for (int p = from; p < to; ++p) {
      const int r = level.rows[p];
      group_of[r] = g;
      ++counts[reach[r]];
    }
    for (int j = width - 2; j >= 0; --j) counts[j] += counts[j + 1];
  };

  PresenceTest has_a(s, a);
  int begin = 0;
  for (int g = 0; g < static_cast<int>(coarser.ends.size()); ++g) {
    const int end = coarser.ends[g];
    has_a.restart();
    // Rows without a fill the part from the front, rows with a from the back (reversed, and
    // turned round afterwards); both keep their ascending order.
    int absent_end = begin;
    int present_begin = end;
    for (int p = begin; p < end; ++p) {
      const int r = coarser.rows[p];
      if (has_a(r)) {
        level.rows[--present_begin] = r;
      } else {
        level.rows[absent_end++] = r;
      }
    }
    std::reverse(level.rows.begin() + present_begin, level.rows.begin() + end);
    close_group(begin, absent_end);
    if (g == coarser.all_present && present_begin < end) {
      level.all_present = static_cast<int>(level.ends.size());
    }
    close_group(present_begin, end);
    begin = end;
  }
}

// Makes levels 0 .. depth of the side's partitions describe side[0 .. depth] with the reach
// into other[0 .. k], rebuilding from the first level that does not.
RowPartition& partition_for(const SiftProblem& s, SidePartitions& cache, const int* side,
                            int depth, const int* other, int k) {
  if (static_cast<int>(cache.levels.size()) <= depth) cache.levels.resize(depth + 1);
  const bool same_other = static_cast<int>(cache.other_side.size()) == k + 1 &&
                          std::equal(other, other + k + 1, cache.other_side.begin());
  if (!same_other) {
    cache.other_side.assign(other, other + k + 1);
    cache.valid = 0;
  }
  for (int d = 0; d <= depth; ++d) {
    if (d < cache.valid && cache.levels[d].attribute == side[d]) continue;
    if (d == 0) {
      build_first_level(s, cache, side[0], other, k);
    } else {
      refine_level(s, cache, d, side[d], k);
    }
    cache.valid = d + 1;
  }
  RowPartition& level = cache.levels[depth];
  if (cache.group_level != depth) {
    for (int g = 0, begin = 0; g < static_cast<int>(level.ends.size()); ++g) {
      const int end = level.ends[g];
      for (int p = begin; p < end; ++p) cache.group_of[level.rows[p]] = g;
      begin = end;
    }
    cache.group_level = depth;
  }
  return level;
}

}  // namespace

double set_increment(const SiftProblem& s, const SetPair& pair, int kind,
                     IncrementScratch& scratch) {
  if (kind == kStartingPair) {
    const int x = pair.x_set[0];
    const int y = pair.y_set[0];
    return s.sift.pairwise_mi.value(x, y - s.attributes.left_count);
  }
  double sum = 0.0;
  const bool x_step = kind == kXStep;
  const int* extended = x_step ? pair.x_set.data() : pair.y_set.data();
  const int m = (x_step ? pair.x_size : pair.y_size) - 1;
  const int* other = x_step ? pair.y_set.data() : pair.x_set.data();
  const int k = (x_step ? pair.y_size : pair.x_size) - 1;
  const int newest = extended[m];
  const int n = s.table.row_count;

  const RowPartition& level = partition_for(s, x_step ? scratch.x_side : scratch.y_side,
                                            extended, m - 1, other, k);
  const std::vector<int>& reach = (x_step ? scratch.x_side : scratch.y_side).reach;
  const std::vector<int>& group_of = (x_step ? scratch.x_side : scratch.y_side).group_of;
  const int width = k + 2;
  const int groups = static_cast<int>(level.ends.size());
  std::vector<int>& hits = scratch.hits;
  hits.assign(static_cast<std::size_t>(groups) * width, 0);

  // Every row of R(E_0) holding E_m, by group and reach: walk the shorter of the two lists
  // and test the other attribute.
  const auto add_hit = [&](int r) {
    ++hits[static_cast<std::size_t>(group_of[r]) * width + reach[r]];
  };
  const std::vector<int>& first_rows = present_rows(s, extended[0]);
  const std::vector<int>& newest_rows = present_rows(s, newest);
  if (newest_rows.size() < first_rows.size()) {
    PresenceTest in_first(s, extended[0]);
    for (int r : newest_rows) {
      if (in_first(r)) add_hit(r);
    }
  } else {
    PresenceTest has_newest(s, newest);
    for (int r : first_rows) {
      if (has_newest(r)) add_hit(r);
    }
  }

  scratch.extended_rows = 0;
  for (int g = 0; g < groups; ++g) {
    int* with_newest = hits.data() + static_cast<std::size_t>(g) * width;
    // with_newest[j] = rows of the group reaching at least j that hold E_m.
    for (int j = width - 2; j >= 0; --j) with_newest[j] += with_newest[j + 1];
    if (g == level.all_present) scratch.extended_rows = with_newest[0];
    const int* condition = level.reach_count.data() + static_cast<std::size_t>(g) * width;
    // Condition j: the group narrowed by O_0 .. O_j-1; its term pairs E_m with O_j.
    for (int j = 0; j <= k; ++j) {
      const int both = with_newest[j + 1];
      if (both == 0) break;
      sum +=
          x_step ? conditional_term(with_newest[j], condition[j + 1], both, condition[j], n)
                 : conditional_term(condition[j + 1], with_newest[j], both, condition[j], n);
    }
  }
  return sum;
}

}  // namespace pairsift
