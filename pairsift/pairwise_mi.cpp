// Pairwise information of every left/right attribute pair.
#include "pairsift/pairwise_mi.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "engine/thread_start.h"

#include "pairsift/repeated_sum.h"
#include "pairsift/row_sets.h"
#include "pairsift/sift_context.h"

namespace pairsift {

double pairwise_value(int c, int n, int count_x, int count_y) {
  if (c == 0) return 0.0;
  const double joint = static_cast<double>(c);
  const double rows = static_cast<double>(n);
  const double p = joint / rows;
  return p * (std::log((joint * rows) / (static_cast<double>(count_x) *
                                         static_cast<double>(count_y))) /
              std::log(2.0));
}

int plain_joint_count(const SiftProblem& s, int x, int y) {
  return mining::count_common(present_rows(s, x), present_rows(s, y));
}

namespace {

// Counts the rows a left attribute shares with every right attribute, in the cheaper of two
// ways for that attribute: scanning the rows that hold it (each adds one to every right
// attribute it lists, the tail of its ascending list), or, when it has a bitset, testing each
// right attribute against the bitset (a population count of the intersection for a right
// attribute with a bitset of its own, one bit test per row for the others).
class JointCounter {
 public:
  explicit JointCounter(const SiftProblem& s) : s_(s) {
    const mining::AttributePartition& p = s.attributes;
    long long right_listed = 0;
    for (int j = 0; j < p.right_count; ++j) {
      const int y = p.right_attributes[j];
      right_listed += present_count(s, y);
      const std::vector<std::uint64_t>& bits = s.sift.present_bits[y];
      by_bits_cost_ += bits.empty() ? present_count(s, y) : static_cast<long long>(bits.size());
    }
    right_per_row_ = static_cast<double>(right_listed) / std::max(1, s.table.row_count);
  }

  // Adds to out, in ascending j, (j, c) for every right attribute j (by position) that shares
  // c > 0 rows with left attribute x. joint must hold right_count zeros; it is left so.
  void count(int x, std::vector<int>& joint, std::vector<int>& touched,
             std::vector<std::pair<int, int>>& out) const {
    const mining::AttributePartition& p = s_.attributes;
    const std::vector<std::uint64_t>& x_bits = s_.sift.present_bits[x];
    const double scan_cost = present_count(s_, x) * right_per_row_;
    out.clear();
    if (x_bits.empty() || scan_cost <= static_cast<double>(by_bits_cost_)) {
      touched.clear();
      const int n = p.left_count;
      for (int r : present_rows(s_, x)) {
        const std::span<const double> row = s_.table.rows[r];
        const auto first = std::lower_bound(row.begin() + 1, row.end(), static_cast<double>(n));
        for (auto it = first; it != row.end(); ++it) {
          const int j = static_cast<int>(*it) - n;
          if (joint[j]++ == 0) touched.push_back(j);
        }
      }
      // Sorting the touched columns, or walking every column when most were touched.
      if (touched.size() * 16 < joint.size()) {
        std::sort(touched.begin(), touched.end());
        for (int j : touched) {
          out.emplace_back(j, joint[j]);
          joint[j] = 0;
        }
      } else {
        for (int j = 0; j < p.right_count; ++j) {
          if (joint[j] == 0) continue;
          out.emplace_back(j, joint[j]);
          joint[j] = 0;
        }
      }
      return;
    }
    for (int j = 0; j < p.right_count; ++j) {
      const int y = p.right_attributes[j];
      const std::vector<std::uint64_t>& y_bits = s_.sift.present_bits[y];
      int c = 0;
      if (!y_bits.empty()) {
        for (std::size_t w = 0; w < y_bits.size(); ++w) c += std::popcount(x_bits[w] & y_bits[w]);
      } else {
        for (int r : present_rows(s_, y)) {
          c += static_cast<int>((x_bits[static_cast<std::size_t>(r) >> 6] >> (r & 63)) & 1U);
        }
      }
      if (c > 0) out.emplace_back(j, c);
    }
  }

 private:
  const SiftProblem& s_;
  double right_per_row_ = 0.0;
  long long by_bits_cost_ = 0;
};

// At most the left x right pairs that share a row: the left x right ids each row lists,
// summed, and no more than all pairs.
std::size_t shared_pairs_bound(const mining::Table& table, int left_count, int right_count) {
  const auto cells = static_cast<std::uint64_t>(left_count) * static_cast<std::uint64_t>(
                                                                   right_count);
  std::uint64_t pairs = 0;
  for (const std::span<const double> row : table.rows) {
    const auto lefts = static_cast<std::uint64_t>(
        std::lower_bound(row.begin() + 1, row.end(), static_cast<double>(left_count)) -
        (row.begin() + 1));
    pairs += lefts * (row.size() - 1 - lefts);
    if (pairs >= cells) return static_cast<std::size_t>(cells);
  }
  return static_cast<std::size_t>(pairs);
}

// The sum after pending more terms of absent, added one by one: a short run by the loop
// itself, a long one binade by binade (the same double either way).
double add_absent_terms(double squares, double absent, std::uint64_t pending) {
  constexpr std::uint64_t kLoopedRun = 8;
  if (pending > kLoopedRun) return add_repeatedly(squares, absent, pending);
  for (; pending > 0; --pending) squares += absent;
  return squares;
}

}  // namespace

void compute_pairwise_mi(SiftContext& s, int threads) {
  const mining::AttributePartition& p = s.attributes;
  const AttributeIds& ids = s.ids;
  SiftState& sift = s.sift;
  std::ostream& console = *s.console;
  const int rows = s.table.row_count;
  const long long right_numbers = ids.right_count();
  const double pairs = static_cast<double>(static_cast<long long>(ids.left_count) * right_numbers);

  // Rows of the present left attributes only, holding the pairs that share a row: every
  // other pair holds 0.0, which adds nothing to the sum and never raises the maximum.
  sift.pairwise_mi.reset(p.left_count, p.right_count);
  // Room reserved up to a bound, past which the rows grow as they fill.
  constexpr std::size_t kMostReserved = std::size_t{1} << 24;
  sift.pairwise_mi.reserve(
      std::min(kMostReserved, shared_pairs_bound(s.table, p.left_count, p.right_count)));
  sift.pairwise_max = 0.0;
  sift.starting_joint_rows.clear();
  double sum = 0.0;
  const SiftProblem problem = problem_of(s);
  const JointCounter counter(problem);
  // The shared lists of a block of present left attributes, (right position, joint rows)
  // ascending, counted side by side: each thread with its own counts.
  constexpr int kBlock = 256;
  std::vector<std::vector<std::pair<int, int>>> block(kBlock);
  int block_first = 0;
  int block_end = 0;
  struct Scratch {
    std::vector<int> joint;
    std::vector<int> touched;
  };
  // A small table is counted on the calling thread alone.
  constexpr std::size_t kListedWorthThreads = std::size_t{1} << 16;
  const int workers = s.table.rows.values().size() < kListedWorthThreads ? 1 : std::max(1, threads);
  std::vector<Scratch> scratch(static_cast<std::size_t>(workers));
  for (Scratch& own : scratch) own.joint.assign(static_cast<std::size_t>(p.right_count), 0);
  const auto count_block = [&](int first) {
    block_first = first;
    block_end = std::min(first + kBlock, p.left_count);
    std::atomic<int> next{first};
    // What a thread throws (memory running out) ends the others' share too, and passes on
    // once they are joined.
    std::mutex failure_lock;
    std::exception_ptr failure;
    const auto take = [&](int worker) {
      Scratch& own = scratch[static_cast<std::size_t>(worker)];
      try {
        for (int id = next++; id < block_end; id = next++) {
          std::vector<std::pair<int, int>>& shared = block[static_cast<std::size_t>(id - first)];
          const int x = p.left_attributes[id];
          if (sift.plain_counts) {
            shared.clear();
            for (int j = 0; j < p.right_count; ++j) {
              const int c = plain_joint_count(problem, x, p.right_attributes[j]);
              if (c > 0) shared.emplace_back(j, c);
            }
          } else {
            counter.count(x, own.joint, own.touched, shared);
          }
        }
      } catch (...) {
        next = block_end;
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    };
    // Helpers the system refuses leave their attributes to the others.
    std::vector<std::thread> helpers;
    const int wanted = std::min(workers, block_end - first) - 1;
    if (wanted > 0) {
      mining::start_threads(helpers, wanted, [&take](int k) { take(k + 1); });
    }
    take(0);
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
  };
  int next_id = 0;  // the id of the next present left attribute
  for (int x_number = 0; x_number < ids.left_count; ++x_number) {
    console << "x:" << x_number << "\n";
    if (next_id == p.left_count || ids.numbers[next_id] != x_number) continue;
    if (next_id >= block_end) count_block(next_id);
    const std::vector<std::pair<int, int>>& shared =
        block[static_cast<std::size_t>(next_id - block_first)];
    const int x = p.left_attributes[next_id++];
    const int count_x = present_count(problem, x);
    for (const auto& [j, c] : shared) {
      const int count_y = present_count(problem, p.right_attributes[j]);
      const double v = pairwise_value(c, rows, count_x, count_y);
      if (v > 0) sift.starting_joint_rows.push_back(c);
      sift.pairwise_mi.add(j, v);
      sum += v;
      if (sift.pairwise_max < v) sift.pairwise_max = v;
    }
    sift.pairwise_mi.end_row();
  }
  sift.pairwise_mi.finish(sift.pairwise_form);

  sift.pairwise_mean = sum / pairs;
  console << "avgPairwiseMi:" << sift.pairwise_mean << "\n";
  sift.pairwise_sd = std::sqrt(squared_deviations(ids, p, sift) / pairs);
  console << "standard deviation: " << sift.pairwise_sd << "\n";
}

double squared_deviations(const AttributeIds& ids, const mining::AttributePartition& p,
                          const SiftState& sift) {
  // The pairs of left numbers by right numbers in order: runs of pairs whose value is 0.0
  // (an attribute present in no row, or no row shared), whose terms are therefore all the
  // same, between the pairs the table keeps.
  const double mean = sift.pairwise_mean;
  const double absent = (0.0 - mean) * (0.0 - mean);
  const auto right_numbers = static_cast<std::uint64_t>(ids.right_count());
  const PairwiseTable& table = sift.pairwise_mi;
  double squares = 0.0;
  std::uint64_t pending = 0;  // terms of 0.0 pairs not yet added
  int previous_x = -1;
  for (int i = 0; i < p.left_count; ++i) {
    const int x = p.left_attributes[i];
    const int x_number = ids.numbers[x];
    pending += static_cast<std::uint64_t>(x_number - previous_x - 1) * right_numbers;
    previous_x = x_number;
    const PairwiseRow row = table.row(x);
    int previous_y = ids.left_count - 1;
    for (int k = 0; k < row.size; ++k) {
      const int y_number = ids.numbers[p.right_attributes[row.column(k)]];
      pending += static_cast<std::uint64_t>(y_number - previous_y - 1);
      previous_y = y_number;
      squares = add_absent_terms(squares, absent, pending);
      pending = 0;
      const double d = row.values[k] - mean;
      squares += d * d;
    }
    pending += static_cast<std::uint64_t>(ids.attribute_count - 1 - previous_y);
  }
  pending += static_cast<std::uint64_t>(ids.left_count - 1 - previous_x) * right_numbers;
  return add_absent_terms(squares, absent, pending);
}

}  // namespace pairsift
