// The increment of one extension step, counted over partitions kept level by level.
//
// The conditions of the walk are the groups of a partition of R(E_0) (rows without E_d
// before rows with it, E_1 slowest), each narrowed by O_0, O_1, ... of the other side. Every
// row of R(E_0) lies in one group and reaches some depth into O_0, O_1, ... (the number of
// leading O attributes present in it). The condition sizes follow from the groups and depths
// alone and are kept per group; the counts that involve the new attribute E_m come from the
// rows of R(E_0) holding E_m (the hits), each looked up by its group and reach. A level
// moves the hits of its attribute to new groups and takes its condition sizes from the level
// above less those hits, so a step and a level each cost the words of two bitsets (or the
// shorter row list), the hits and the groups, not a walk of R(E_0).
#include "pairsift/extension_increment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

// Groups a level may hold before a count lists the groups it meets instead of looking at
// every group afterwards.
constexpr std::size_t kScannedGroups = 64;

// Sizes a per-row array (group or cell) for the rows count.
void size_per_row(std::vector<int>& per_row, int rows) {
  if (static_cast<int>(per_row.size()) < rows) per_row.resize(rows);
}

// Calls visit(r) for every row r holding both attributes first and a, ascending: one AND per
// word when both have bitsets and their rows span fewer words than the shorter list holds
// rows, otherwise a walk of the shorter list asking the other attribute.
template <typename Visit>
void for_rows_with(const SiftProblem& s, int first, int a, Visit visit) {
  const std::vector<int>& first_rows = present_rows(s, first);
  const std::vector<int>& a_rows = present_rows(s, a);
  if (first_rows.empty() || a_rows.empty()) return;
  const std::vector<std::uint64_t>& first_bits = s.sift.present_bits[first];
  const std::vector<std::uint64_t>& a_bits = s.sift.present_bits[a];
  if (!first_bits.empty() && !a_bits.empty()) {
    const std::size_t low = static_cast<std::size_t>(std::max(first_rows.front(), a_rows.front())) >> 6;
    const std::size_t high = static_cast<std::size_t>(std::min(first_rows.back(), a_rows.back())) >> 6;
    if (low > high) return;
    if (high - low < std::min(first_rows.size(), a_rows.size())) {
      const std::uint64_t* p = first_bits.data();
      const std::uint64_t* q = a_bits.data();
      for (std::size_t w = low; w <= high; ++w) {
        std::uint64_t both = p[w] & q[w];
        const int base = static_cast<int>(w << 6);
        while (both != 0) {
          visit(base + std::countr_zero(both));
          both &= both - 1;
        }
      }
      return;
    }
  }
  if (a_rows.size() < first_rows.size()) {
    PresenceTest in_first(s, first);
    for (int r : a_rows) {
      if (in_first(r)) visit(r);
    }
  } else {
    PresenceTest has_a(s, a);
    for (int r : first_rows) {
      if (has_a(r)) visit(r);
    }
  }
}

// With bitsets for both attributes, and a present in more than half of all rows (so that
// most rows of R(first) are likely to hold it): calls visit(r) for every row r of R(first)
// without a, ascending, and returns true. Otherwise visits nothing and returns false.
template <typename Visit>
bool for_rows_without(const SiftProblem& s, int first, int a, Visit visit) {
  const std::vector<int>& first_rows = present_rows(s, first);
  const std::vector<std::uint64_t>& first_bits = s.sift.present_bits[first];
  const std::vector<std::uint64_t>& a_bits = s.sift.present_bits[a];
  if (first_rows.empty() || first_bits.empty() || a_bits.empty()) return false;
  const std::size_t low = static_cast<std::size_t>(first_rows.front()) >> 6;
  const std::size_t high = static_cast<std::size_t>(first_rows.back()) >> 6;
  const std::uint64_t* p = first_bits.data();
  const std::uint64_t* q = a_bits.data();
  if (present_rows(s, a).size() * 2 <= static_cast<std::size_t>(s.table.row_count)) return false;
  for (std::size_t w = low; w <= high; ++w) {
    std::uint64_t rest = p[w] & ~q[w];
    const int base = static_cast<int>(w << 6);
    while (rest != 0) {
      visit(base + std::countr_zero(rest));
      rest &= rest - 1;
    }
  }
  return true;
}

// Level 0: every row of R(E_0) in group 0; also the reach of each row into the other side.
void build_first_level(const SiftProblem& s, SidePartitions& side, int first, const int* other,
                       int k) {
  if (side.levels.empty()) side.levels.resize(1);
  PartitionLevel& level = side.levels[0];
  const int width = k + 2;
  const std::vector<int>& rows = present_rows(s, first);
  level.attribute = first;
  level.id_count = 1;
  level.first_new = 0;
  level.parent.clear();
  level.moved_count = 0;
  level.order.clear();
  level.rank.assign(1, -1);
  level.counts.assign(width, 0);
  level.all_present = -1;
  size_per_row(side.group_of, s.table.row_count);
  size_per_row(side.cell, s.table.row_count);
  side.depth = 1;
  ++side.version;

  std::vector<PresenceTest> tests;
  tests.reserve(k + 1);
  for (int j = 0; j <= k; ++j) tests.emplace_back(s, other[j]);
  int* counts = level.counts.data();
  for (int r : rows) {
    // Rows ascend, so each test is asked in ascending order; a row that stops early skips
    // the later tests, which still see every row asked before.
    int depth = 0;
    while (depth <= k && tests[depth](r)) ++depth;
    side.cell[r] = depth;
    side.group_of[r] = 0;
    ++counts[depth];
  }
  for (int j = width - 2; j >= 0; --j) counts[j] += counts[j + 1];
  if (!rows.empty()) {
    level.order.push_back(0);
    level.rank[0] = 0;
    level.all_present = 0;
  }
}

// Makes hits and touched hold every group id below id_count, at the given width.
void size_hits(IncrementScratch& scratch, int id_count, int width) {
  const std::size_t cells = static_cast<std::size_t>(id_count) * width;
  if (scratch.hits.size() < cells) scratch.hits.resize(cells, 0);
  if (scratch.touched.size() < static_cast<std::size_t>(id_count)) {
    scratch.touched.resize(id_count, 0);
  }
}

// Adds row r to hits by its cell and lists its group in touched_ids when new there.
inline void count_tracked(const int* group_of, const int* cell, int r, IncrementScratch& scratch) {
  ++scratch.hits[static_cast<std::size_t>(cell[r])];
  const int g = group_of[r];
  if (scratch.touched[g] == 0) {
    scratch.touched[g] = 1;
    scratch.touched_ids.push_back(g);
  }
}

// Lists in touched_ids, in walk order, the groups of level whose hits are not all zero.
void find_touched(const PartitionLevel& level, int width, IncrementScratch& scratch) {
  scratch.touched_ids.clear();
  for (int g : level.order) {
    const int* h = scratch.hits.data() + static_cast<std::size_t>(g) * width;
    for (int j = 0; j < width; ++j) {
      if (h[j] != 0) {
        scratch.touched[g] = 1;
        scratch.touched_ids.push_back(g);
        break;
      }
    }
  }
}

// After a count of the rows without the new attribute: turns every group's hits into the
// rows with it by reach, each summed from the top and taken from the group's condition
// sizes, and lists in touched_ids, in walk order, the groups where some remain.
void take_from_groups(const PartitionLevel& level, int width, IncrementScratch& scratch) {
  scratch.touched_ids.clear();
  for (std::size_t i = 0; i < level.order.size(); ++i) {
    const int g = level.order[i];
    int* h = scratch.hits.data() + static_cast<std::size_t>(g) * width;
    const int* c = level.counts.data() + i * width;
    int above = 0;  // rows without it reaching further than j
    for (int j = width - 1; j >= 0; --j) {
      above += h[j];
      h[j] = c[j] - above;
    }
    // Summed already: marked so that the caller does not sum again.
    scratch.touched[g] = 2;
    scratch.touched_ids.push_back(g);
  }
}

// Puts the tracked touched_ids in the walk order of level: a sort by place when few groups
// were met, a pass over the level's groups otherwise.
void order_touched(const PartitionLevel& level, IncrementScratch& scratch) {
  std::vector<int>& ids = scratch.touched_ids;
  if (ids.size() * 8 < level.order.size()) {
    const int* rank = level.rank.data();
    std::sort(ids.begin(), ids.end(), [rank](int a, int b) { return rank[a] < rank[b]; });
    return;
  }
  ids.clear();
  for (int g : level.order) {
    if (scratch.touched[g] != 0) ids.push_back(g);
  }
}

// Zeroes the hits of the groups met, so that the next count starts from zero.
void clear_hits(IncrementScratch& scratch, int width) {
  for (int g : scratch.touched_ids) {
    scratch.touched[g] = 0;
    std::fill_n(scratch.hits.begin() + static_cast<std::ptrdiff_t>(g) * width, width, 0);
  }
  scratch.touched_ids.clear();
}

// Turns a group's hits by reach into the rows reaching at least j that hold the attribute.
void sum_from_top(int* h, int width) {
  for (int j = width - 2; j >= 0; --j) h[j] += h[j + 1];
}

// Level d from level d-1: every group split into its rows without a (keeping its id) and
// its rows with a (a new id), empty parts left out.
void push_level(const SiftProblem& s, SidePartitions& side, int d, int a, int width,
                IncrementScratch& scratch) {
  if (static_cast<int>(side.levels.size()) <= d) side.levels.resize(d + 1);
  const PartitionLevel& up = side.levels[d - 1];
  PartitionLevel& level = side.levels[d];
  level.attribute = a;
  level.first_new = up.id_count;
  level.parent.clear();
  level.order.clear();
  level.counts.clear();
  level.all_present = -1;

  size_hits(scratch, up.id_count, width);
  scratch.touched_ids.clear();
  const int* group_of = side.group_of.data();
  const int* cell = side.cell.data();
  // The list only grows, so that refilling it writes each row once.
  const int first = side.levels[0].attribute;
  const std::size_t most = std::min(present_rows(s, first).size(), present_rows(s, a).size());
  if (level.moved.size() < most) level.moved.resize(most);
  int* moved = level.moved.data();
  std::size_t moved_count = 0;
  const int side_number = &side == &scratch.x_side ? 0 : 1;
  if (scratch.saved_side == side_number && scratch.saved_version == side.version &&
      scratch.saved_with == a) {
    // The step that valued this pair counted the same rows over the same groups.
    for (std::size_t i = 0; i < scratch.saved_groups.size(); ++i) {
      const int g = scratch.saved_groups[i];
      std::copy_n(scratch.saved_hits.begin() + static_cast<std::ptrdiff_t>(i) * width, width,
                  scratch.hits.begin() + static_cast<std::ptrdiff_t>(g) * width);
      scratch.touched[g] = 2;
      scratch.touched_ids.push_back(g);
    }
    for_rows_with(s, first, a, [&](int r) { moved[moved_count++] = r; });
  } else {
    for_rows_with(s, first, a, [&](int r) {
      moved[moved_count++] = r;
      count_tracked(group_of, cell, r, scratch);
    });
  }
  scratch.saved_side = -1;
  level.moved_count = moved_count;
  if (scratch.new_id.size() < static_cast<std::size_t>(up.id_count)) {
    scratch.new_id.resize(up.id_count);
  }
  int next_id = up.id_count;
  for (std::size_t i = 0; i < up.order.size(); ++i) {
    const int g = up.order[i];
    const int* c = up.counts.data() + i * width;
    if (scratch.touched[g] == 0) {
      level.order.push_back(g);
      level.counts.insert(level.counts.end(), c, c + width);
      continue;
    }
    int* h = scratch.hits.data() + static_cast<std::size_t>(g) * width;
    if (scratch.touched[g] != 2) sum_from_top(h, width);
    if (c[0] > h[0]) {
      level.order.push_back(g);
      for (int j = 0; j < width; ++j) level.counts.push_back(c[j] - h[j]);
    }
    const int split = next_id++;
    scratch.new_id[g] = split;
    level.parent.push_back(g);
    level.order.push_back(split);
    level.counts.insert(level.counts.end(), h, h + width);
    if (g == up.all_present) level.all_present = split;
  }
  level.id_count = next_id;
  level.rank.assign(next_id, -1);
  for (std::size_t i = 0; i < level.order.size(); ++i) {
    level.rank[level.order[i]] = static_cast<int>(i);
  }
  int* groups = side.group_of.data();
  int* cells = side.cell.data();
  for (std::size_t i = 0; i < moved_count; ++i) {
    const int r = moved[i];
    const int g = groups[r];
    const int split = scratch.new_id[g];
    groups[r] = split;
    cells[r] += (split - g) * width;
  }
  clear_hits(scratch, width);
  side.depth = d + 1;
  ++side.version;
}

// Drops the deepest level: its moved rows go back to the groups they split from.
void pop_level(SidePartitions& side) {
  const PartitionLevel& level = side.levels[side.depth - 1];
  const int width = static_cast<int>(side.other_side.size()) + 1;
  int* groups = side.group_of.data();
  int* cells = side.cell.data();
  const int* parent = level.parent.data();
  for (std::size_t i = 0; i < level.moved_count; ++i) {
    const int r = level.moved[i];
    const int g = groups[r];
    const int back = parent[g - level.first_new];
    groups[r] = back;
    cells[r] -= (g - back) * width;
  }
  --side.depth;
  ++side.version;
}

// Makes levels 0 .. depth of the side's partitions describe side[0 .. depth] with the reach
// into other[0 .. k]: drops the levels past the common prefix and adds the missing ones.
const PartitionLevel& partition_for(const SiftProblem& s, SidePartitions& cache,
                                    const int* side, int depth, const int* other, int k,
                                    IncrementScratch& scratch) {
  const bool same_other = static_cast<int>(cache.other_side.size()) == k + 1 &&
                          std::equal(other, other + k + 1, cache.other_side.begin());
  if (!same_other || cache.depth == 0 || cache.levels[0].attribute != side[0]) {
    cache.other_side.assign(other, other + k + 1);
    build_first_level(s, cache, side[0], other, k);
  }
  int keep = 1;
  while (keep < cache.depth && keep <= depth && cache.levels[keep].attribute == side[keep]) {
    ++keep;
  }
  while (cache.depth > keep) pop_level(cache);
  for (int d = keep; d <= depth; ++d) push_level(s, cache, d, side[d], k + 2, scratch);
  return cache.levels[depth];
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
  const int width = k + 2;

  SidePartitions& side = x_step ? scratch.x_side : scratch.y_side;
  const PartitionLevel& level = partition_for(s, side, extended, m - 1, other, k, scratch);
  size_hits(scratch, level.id_count, width);
  scratch.touched_ids.clear();
  // Every row of R(E_0) holding E_m, by group and reach. With few groups each is looked at
  // afterwards; with many, the groups met are listed as they are met.
  const int* cell = side.cell.data();
  if (level.order.size() <= kScannedGroups) {
    int* hits = scratch.hits.data();
    if (for_rows_without(s, extended[0], newest, [hits, cell](int r) { ++hits[cell[r]]; })) {
      // The rows without E_m were counted: a group's rows with it are its rows less those.
      take_from_groups(level, width, scratch);
    } else {
      for_rows_with(s, extended[0], newest, [hits, cell](int r) { ++hits[cell[r]]; });
      find_touched(level, width, scratch);
    }
  } else {
    const int* group_of = side.group_of.data();
    for_rows_with(s, extended[0], newest,
                  [&](int r) { count_tracked(group_of, cell, r, scratch); });
    order_touched(level, scratch);
  }

  scratch.extended_rows = 0;
  scratch.saved_groups.clear();
  scratch.saved_hits.clear();
  scratch.saved_side = x_step ? 0 : 1;
  scratch.saved_version = side.version;
  scratch.saved_with = newest;
  for (int g : scratch.touched_ids) {
    int* with_newest = scratch.hits.data() + static_cast<std::size_t>(g) * width;
    // with_newest[j] = rows of the group reaching at least j that hold E_m.
    if (scratch.touched[g] != 2) sum_from_top(with_newest, width);
    if (with_newest[0] == 0) continue;
    scratch.saved_groups.push_back(g);
    scratch.saved_hits.insert(scratch.saved_hits.end(), with_newest, with_newest + width);
    if (g == level.all_present) scratch.extended_rows = with_newest[0];
    const int* condition = level.counts.data() + static_cast<std::size_t>(level.rank[g]) * width;
    // Condition j: the group narrowed by O_0 .. O_j-1; its term pairs E_m with O_j.
    for (int j = 0; j <= k; ++j) {
      const int both = with_newest[j + 1];
      if (both == 0) break;
      sum +=
          x_step ? conditional_term(with_newest[j], condition[j + 1], both, condition[j], n)
                 : conditional_term(condition[j + 1], with_newest[j], both, condition[j], n);
    }
  }
  clear_hits(scratch, width);
  return sum;
}

}  // namespace pairsift
