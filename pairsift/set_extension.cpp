// Depth-first set extension with pruning, and the search on one thread.
#include "pairsift/set_extension.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "pairsift/sift_context.h"
#include "engine/progress_meter.h"
#include "engine/search_stop.h"
#include "pairsift/parallel_extension.h"
#include "pairsift/plain_strategy.h"
#include "pairsift/row_sets.h"
#include "pairsift/sift_result.h"

namespace pairsift {

// Right attribute ids follow the left ones, so an id in y_set becomes a pairwise column by
// subtracting the left count. Technique 3 can return early, while technique 2 needs the full sum.
// With a = 0.5, b = 0.25 and pairwise values 0.25 and 0.5, technique 3 passes because 0.5 is not
// below 0.5, but technique 2 rejects because 0.75 <= 0.75.
bool passes_pair_tests(const SiftProblem& s, const SetPair& pair, double a, double b) {
  if (pair.x_size == 1 && pair.y_size == 1) return true;
  const int left = s.attributes.left_count;
  double pairwise_sum = 0.0;
  for (int i = 0; i < pair.x_size; ++i) {
    const int x = pair.x_set[i];
    for (int j = 0; j < pair.y_size; ++j) {
      const double d = s.sift.pairwise_mi.value(x, pair.y_set[j] - left);
      pairwise_sum += d;
      if (s.sift.pruning_3 && a < d) return false;
    }
  }
  return !(s.sift.pruning_2 && a + b <= pairwise_sum);
}

bool size_test_applies(const SiftProblem& s, const SetPair& pair) {
  if (pair.x_size == 1 && pair.y_size == 1) return false;
  return s.sift.pruning_4 && pair.x_size >= s.sift.l && pair.y_size >= s.sift.r;
}

// The best value is read and raised after the pair tests, so a pair that fails them leaves it
// untouched. A tie is a rejection: with a best of 0.75, a total of 0.75 returns false.
bool accept_extension(const SiftProblem& s, const SetPair& pair, BestBySize& best, double a,
                      double b) {
  if (!passes_pair_tests(s, pair, a, b)) return false;
  if (!size_test_applies(s, pair)) return true;
  const double total = a + b;
  if (total <= best.get(pair.x_size, pair.y_size)) return false;
  best.set(pair.x_size, pair.y_size, total);
  return true;
}

// The negated comparison also turns away a NaN increment. grow_all lifts the limit on one-by-one
// pairs but not the need for a positive increment. A starting pair that ties with pairwise_max
// still grows.
bool grows(const SiftProblem& s, const SetPair& pair, const NodeRecord& node) {
  if (!node.accepted || !(node.increment > 0)) return false;
  if (s.sift.grow_all) return true;
  return !(pair.x_size == 1 && pair.y_size == 1 && s.sift.pairwise_max > node.increment);
}

// A position counts as done when the next one starts, so position 0 adds nothing. With three left
// numbers the calls add 0, 1 and 1, and finish() adds the last 1.
void CommitSink::start_left_position(int i) {
  if (s_.meter != nullptr && i == 0) s_.meter->set_total(s_.ids.left_count);
  count_progress(i > 0 ? 1 : 0);
  *s_.console << "a:" << i << "\t";
}

void CommitSink::finish() {
  // With no left numbers start_left_position is not called for position 0, so the meter gets its
  // total here.
  if (s_.meter != nullptr && s_.ids.left_count == 0) s_.meter->set_total(0);
  count_progress(s_.ids.left_count > 0 ? 1 : 0);
}

bool CommitSink::end_unit() {
  // The unit is counted before the stop is consulted, so the comparison with unit_total below
  // includes it. At 10 of 10 units a stop returns false unless a signal caused it.
  ++s_.units_committed;
  const SiftControl* control = s_.control;
  if (control == nullptr || control->stop == nullptr) return false;
  switch (control->stop->after_commit()) {
    case mining::StopCheck::kGoOn:
      return false;
    case mining::StopCheck::kCheckpoint:
      if (control->save) control->save();
      control->stop->checkpoint_written();
      return false;
    case mining::StopCheck::kStop:
      // A stop at the last unit, other than by a signal, leaves nothing to go on with.
      return s_.units_committed < s_.unit_total ||
             control->stop->reason() == mining::StopReason::kSignal;
  }
  return false;
}

void CommitSink::count_progress(int attributes_done) {
  if (s_.meter == nullptr) return;
  s_.meter->add(attributes_done);
  s_.meter->add_extra(unreported_sets_);
  unreported_sets_ = 0;
}

void CommitSink::open(const SetPair& pair, const NodeRecord& node) {
  // Rejected pairs are counted and logged too; the return on a rejected node comes after both.
  ++s_.sets_evaluated;
  if (++unreported_sets_ == kProgressBatch) count_progress(0);
  if (s_.sift.evaluation_log != nullptr) {
    const auto numbers = [this](const std::vector<int>& side, int size) {
      std::vector<int> out(size);
      for (int k = 0; k < size; ++k) out[k] = s_.ids.numbers[side[k]];
      return out;
    };
    s_.sift.evaluation_log->emplace_back(numbers(pair.x_set, pair.x_size),
                                         numbers(pair.y_set, pair.y_size));
  }
  if (!node.accepted) return;
  // The ranking value is chosen here, after pruning, which has worked with the increment in either
  // mode.
  s_.measures.current_mi =
      s_.sift.rank_set ? set_pair_information(node.joint_rows, node.x_rows, node.y_rows,
                                              s_.table.row_count)
                       : node.increment;
  set_pair_measures(s_.measures, node.joint_rows, node.x_rows, node.y_rows,
                    s_.table.row_count);
  offer_result(s_.result_list, pair, s_.ids.numbers, s_.measures);
}

SubtreeSearch::SubtreeSearch(const SiftProblem& s, SiftWorker& worker, BestBySize& best,
                             NodeSink& sink)
    : s_(s), w_(worker), best_(best), sink_(sink), plain_(s.sift.plain_counts) {}

// For a starting pair both side counts come from the caller. For an X or Y step the count of the
// side that grew is replaced by what the valuation finds, so callers may pass 0 for it.
NodeRecord SubtreeSearch::value(int x_position, int y_position, int kind, int joint_rows,
                                int x_rows, int y_rows, double acc, bool use_best) {
  const SetPair& pair = w_.pair;
  NodeRecord node;
  node.kind = kind;
  node.parent_total = acc;
  node.joint_rows = joint_rows;
  node.x_rows = x_rows;
  node.y_rows = y_rows;
  node.x_position = x_position;
  node.y_position = y_position;
  if (plain_) {
    node.increment = plain_set_increment(s_, pair, kind);
    if (kind == kXStep) node.x_rows = plain_side_rows(pair.x_set.data(), pair.x_size);
    if (kind == kYStep) node.y_rows = plain_side_rows(pair.y_set.data(), pair.y_size);
  } else {
    node.increment = set_increment(s_, pair, kind, w_.scratch);
    // The valuation leaves the row count of the extended side in the shared scratch, so it is
    // copied before the next valuation uses that scratch.
    if (kind == kXStep) node.x_rows = w_.scratch.extended_rows;
    if (kind == kYStep) node.y_rows = w_.scratch.extended_rows;
  }
  node.passes_pair_tests = passes_pair_tests(s_, pair, node.increment, acc);
  // The verdict of the pair tests is stored apart from the final one, because it depends on the
  // pair alone while technique 4 depends on the best values this search has seen. With use_best
  // false, best_ is neither read nor raised.
  node.accepted = node.passes_pair_tests;
  if (use_best && node.accepted && size_test_applies(s_, pair)) {
    const double total = node.increment + acc;
    node.accepted = total > best_.get(pair.x_size, pair.y_size);
    if (node.accepted) best_.set(pair.x_size, pair.y_size, total);
  }
  return node;
}

void SubtreeSearch::extend(int x_position, int y_position, int kind,
                           const std::vector<int>& joint, int x_rows, int y_rows, double acc,
                           int depth) {
  const NodeRecord node = value(x_position, y_position, kind, static_cast<int>(joint.size()),
                                x_rows, y_rows, acc, true);
  // The sink gets open, then the whole subtree, then close, so calls nest like the search tree. A
  // rejected pair is opened and closed with nothing between.
  sink_.open(w_.pair, node);
  if (grows(s_, w_.pair, node)) grow(node, joint, acc + node.increment, depth);
  sink_.close();
}

void SubtreeSearch::grow(const NodeRecord& node, const std::vector<int>& joint, double total,
                         int depth) {
  SetPair& pair = w_.pair;
  const mining::AttributePartition& p = s_.attributes;
  // Children recurse with depth + 1 and fill the buffers of their own level, so next.candidates
  // and next.joint stay intact while a child runs. The reference is held across that recursion, so
  // creating deeper levels must not move this one.
  SearchLevel& next = w_.level(depth);
  ChildLoop loop;
  loop.node = node;
  loop.joint = &joint;
  loop.candidates = &next.candidates;
  loop.total = total;
  loop.depth = depth;
  loop.x_size = pair.x_size;
  loop.y_size = pair.y_size;
  // The list holds a pointer to a local, so it must be popped before this call returns.
  loops_.push_back(&loop);
  // Y steps in list order, then, while Y has one attribute, X steps.
  for (const bool x_steps : {false, true}) {
    // Once Y has two attributes X is frozen, which gives a set pair a single path. X {1,2} with Y
    // {10,11} is reached through {1,2} with {10}, not through {1} with {10,11}.
    if (x_steps && pair.y_size != 1) break;
    const std::vector<int>& side = x_steps ? p.left_attributes : p.right_attributes;
    if (side_may_grow(x_steps ? pair.x_size : pair.y_size,
                      x_steps ? s_.sift.max_x : s_.sift.max_y)) {
      // Starting just past the last attribute of the side keeps both sets ascending and free of
      // duplicates.
      grow_candidates(joint, side, (x_steps ? node.x_position : node.y_position) + 1,
                      next.candidates);
    } else {
      // The list may still hold the Y positions of the previous pass, which would otherwise be
      // tried as X positions.
      next.candidates.clear();
    }
    loop.x_steps = x_steps;
    // Rows that fill more than two rows a word on average are restricted by one AND per
    // word with each candidate's bitset.
    RowBits joint_bits;
    // The shifted difference is one less than the number of words spanned. Rows from 0 to 639 give
    // 9 - 0 = 9, so the bitset is built from 19 rows on.
    if (!plain_ && !next.candidates.empty() && !joint.empty() &&
        static_cast<std::size_t>((joint.back() >> 6) - (joint.front() >> 6)) * 2 < joint.size()) {
      std::vector<std::vector<std::uint64_t>>& buffers = w_.scratch.joint_bits;
      // Buffers are kept per depth because this bitset stays in use while deeper calls build
      // theirs. A resize down there moves the inner vectors but not their heap storage, so
      // joint_bits.words stays valid.
      if (buffers.size() <= static_cast<std::size_t>(depth)) buffers.resize(depth + 1);
      joint_bits = row_bits(joint, buffers[depth]);
    }
    for (std::size_t c = 0; c < next.candidates.size() && loop.hole < 0; ++c) {
      const int position = next.candidates[c];
      const int a = side[position];
      if (joint_bits.words != nullptr && !s_.sift.present_bits[a].empty()) {
        keep_present_bits(s_, joint_bits, a, next.joint);
      } else {
        restrict_rows(joint, a, next.joint);
      }
      // A candidate list may name attributes that share no row with the pair. Such a child is
      // neither valued nor reported to the sink.
      if (next.joint.empty()) continue;
      // Set before the sink is asked about a split, so the current child stays with this search
      // and a hand-off begins at the sibling after it.
      loop.next = c + 1;
      if (sink_.wants_split()) split_shallowest();
      if (x_steps) {
        pair.x_set[pair.x_size++] = a;
        // The 0 stands for the X row count, which value() fills in. The attribute is taken off
        // again after the call, so the next sibling starts from the same pair.
        extend(position, node.y_position, kXStep, next.joint, 0, node.y_rows, total, depth + 1);
        --pair.x_size;
      } else {
        pair.y_set[pair.y_size++] = a;
        extend(node.x_position, position, kYStep, next.joint, node.x_rows, 0, total, depth + 1);
        --pair.y_size;
      }
    }
    // The children handed off include the X steps still to come, so the second pass must not run
    // them again.
    if (loop.hole >= 0) break;
  }
  loops_.pop_back();
  // The hole is placed after the subtrees of the children started here, which keeps the search
  // order.
  if (loop.hole >= 0) sink_.place_hole(loop.hole);
}

void SubtreeSearch::split_shallowest() {
  const mining::AttributePartition& p = s_.attributes;
  for (ChildLoop* loop : loops_) {
    // A loop that already has a hole has given away its remaining children. Loops with nothing
    // left are passed over too, and one hand-off ends the call.
    if (loop->hole >= 0) continue;
    std::vector<ChildStep> steps;
    const auto add = [&](bool x_step, int position) {
      ChildStep step;
      step.kind = x_step ? kXStep : kYStep;
      step.attribute = (x_step ? p.left_attributes : p.right_attributes)[position];
      step.x_position = x_step ? position : loop->node.x_position;
      step.y_position = x_step ? loop->node.y_position : position;
      step.x_rows = x_step ? 0 : loop->node.x_rows;
      step.y_rows = x_step ? loop->node.y_rows : 0;
      steps.push_back(step);
    };
    const std::vector<int>& started = *loop->candidates;
    for (std::size_t c = loop->next; c < started.size(); ++c) add(loop->x_steps, started[c]);
    // During the Y pass the X candidates do not exist yet, so they are found here in a separate
    // list, as the loop still reads its own. With Y candidates 3, 5, 8 and next = 1, the steps are
    // Y 5, Y 8, then the X steps.
    if (!loop->x_steps && loop->y_size == 1 && side_may_grow(loop->x_size, s_.sift.max_x)) {
      std::vector<int> positions;
      grow_candidates(*loop->joint, p.left_attributes, loop->node.x_position + 1, positions);
      for (int position : positions) add(true, position);
    }
    if (steps.empty()) continue;
    const SetPair& pair = w_.pair;
    // The worker's pair may have grown deeper than this loop's. Steps append at the end, so the
    // first x_size and y_size entries are still the loop's own sets: {4} with {20,23} gives back
    // {4} with {20} for sizes 1 and 1.
    loop->hole = sink_.hand_off(
        std::vector<int>(pair.x_set.begin(), pair.x_set.begin() + loop->x_size),
        std::vector<int>(pair.y_set.begin(), pair.y_set.begin() + loop->y_size), *loop->joint,
        loop->total, loop->depth + 1, std::move(steps));
    return;
  }
}

// Scanning the rows costs about their count times the average row length; trying each later
// attribute costs their count. The cheaper way is taken.
void SubtreeSearch::grow_candidates(const std::vector<int>& rows, const std::vector<int>& side,
                                    int first, std::vector<int>& positions) const {
  positions.clear();
  const int count = static_cast<int>(side.size());
  if (first >= count) return;
  const long long remaining = count - first;
  // With 10 rows of average length 20, the scan is put at 200; against 150 remaining attributes,
  // each attribute is tried instead. This way can return attributes that share no row with the
  // pair, which grow() drops.
  if (plain_ || static_cast<long long>(rows.size()) * s_.sift.average_row_length > remaining) {
    for (int i = first; i < count; ++i) {
      if (present_count(s_, side[i]) > 0 && !s_.sift.excluded_id(side[i])) positions.push_back(i);
    }
    return;
  }
  const double low = side[first];
  const double high = side[count - 1];
  for (int r : rows) {
    const std::span<const double> row = s_.table.rows[r];
    // Entry 0 of a table row is its length, so the ascending attribute ids start at entry 1.
    for (auto it = std::lower_bound(row.begin() + 1, row.end(), low);
         it != row.end() && *it <= high; ++it) {
      // The side is a run of consecutive ids, so subtraction gives the position: in a side
      // starting at 40, id 47 is position 7.
      positions.push_back(static_cast<int>(*it) - side[0]);
    }
  }
  // An attribute found in several rows is listed once per row, and unique removes neighbours only,
  // so the sort has to come first.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  if (!s_.sift.excluded.empty()) {
    std::erase_if(positions, [&](int i) { return s_.sift.excluded_id(side[i]); });
  }
}

void SubtreeSearch::restrict_rows(const std::vector<int>& rows, int a,
                                  std::vector<int>& out) const {
  if (plain_) {
    mining::intersect_rows(rows, present_rows(s_, a), out);
  } else {
    keep_present(s_, rows, a, out);
  }
}

std::vector<int> SubtreeSearch::pair_rows() const {
  const SetPair& pair = w_.pair;
  // Needs at least one X attribute. The result is narrowed into a second vector and swapped back,
  // so input and output of a restriction are different vectors.
  std::vector<int> rows = present_rows(s_, pair.x_set[0]);
  std::vector<int> narrowed;
  for (int i = 1; i < pair.x_size; ++i) {
    restrict_rows(rows, pair.x_set[i], narrowed);
    rows.swap(narrowed);
  }
  for (int j = 0; j < pair.y_size; ++j) {
    restrict_rows(rows, pair.y_set[j], narrowed);
    rows.swap(narrowed);
  }
  return rows;
}

// The plain count of the rows holding every attribute of one side.
int SubtreeSearch::plain_side_rows(const int* side, int size) const {
  // The side must hold at least one attribute, whose row list is the starting point.
  std::vector<int> rows = present_rows(s_, side[0]);
  std::vector<int> narrowed;
  for (int i = 1; i < size; ++i) {
    mining::intersect_rows(rows, present_rows(s_, side[i]), narrowed);
    rows.swap(narrowed);
  }
  return static_cast<int>(rows.size());
}

namespace {

// The search on the calling thread, committing every pair as it is valued.
ExtensionOutcome seed_in_order(SiftContext& s) {
  const SiftProblem problem = problem_of(s);
  const mining::AttributePartition& p = s.attributes;
  ExtensionOutcome outcome;
  SiftWorker worker;
  worker.pair.allocate(p.left_count, p.right_count);
  CommitSink commit(s);
  SubtreeSearch search(problem, worker, s.best_by_size, commit);
  SetPair& pair = worker.pair;
  std::vector<int> rows;
  std::size_t start = 0;
  const long long skip = s.control != nullptr ? s.control->resume_units : 0;
  long long unit = 0;  // units met so far
  int i = 0;  // the position of the next present left attribute
  for (int number = 0; number < s.ids.left_count && !outcome.stopped; ++number) {
    // Every left attribute number has its mark; those present in no row start nothing.
    commit.start_left_position(number);
    // i moves on only past a present attribute. If the present left numbers are 0 and 2, number 1
    // gets its mark and i waits at 1 for number 2.
    if (i == p.left_count || s.ids.numbers[p.left_attributes[i]] != number) continue;
    const int x = p.left_attributes[i];
    pair.x_set[pair.x_size++] = x;
    // Only a pair that shares a row can have a positive value.
    const PairwiseRow values = s.sift.pairwise_mi.row(x);
    for (int k = 0; k < values.size && !outcome.stopped; ++k) {
      if (!(values.values[k] > 0)) continue;
      const int j = values.column(k);
      const int y = p.right_attributes[j];
      // starting_joint_rows is indexed by the pairs with a positive value, so the index advances
      // for excluded and skipped pairs as well.
      const std::size_t joint_index = start++;
      // Short-circuiting keeps excluded pairs out of the unit count, in line with unit_total. With
      // skip = 2, units 0 and 1 are passed over and unit 2 is the first one valued.
      if (s.sift.excluded_id(x) || s.sift.excluded_id(y) || unit++ < skip) continue;
      pair.y_set[pair.y_size++] = y;
      const NodeRecord node =
          search.value(i, j, kStartingPair, s.sift.starting_joint_rows[joint_index],
                       present_count(problem, x), present_count(problem, y), 0.0, true);
      commit.open(pair, node);
      if (grows(problem, pair, node)) {
        if (s.sift.plain_counts) {
          mining::intersect_rows(present_rows(problem, x), present_rows(problem, y), rows);
        } else {
          intersect_present(problem, x, y, rows);
        }
        search.grow(node, rows, 0.0 + node.increment, 0);
      }
      --pair.y_size;
      outcome.stopped = commit.end_unit();
    }
    --pair.x_size;
    ++i;
  }
  // A stopped search leaves its current left position uncounted on the meter.
  if (!outcome.stopped) commit.finish();
  return outcome;
}

}  // namespace

ExtensionOutcome seed_pairs(SiftContext& s, int threads) {
  // Zero and negative thread counts also run on the calling thread.
  if (threads <= 1) return seed_in_order(s);
  return seed_in_parallel(s, threads);
}

}  // namespace pairsift
