// Times the balancing search alone over every pair of a table: the incremental scoring
// against today's cached full re-sum (and checks that both reach the same records).
//
//   balance_bench TABLE RIGHT_ATTRIBUTE... [--rounds N]
//
// Prints the seconds of each over all pairs (best of N rounds) and their ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/input_error.h"
#include "pairmerge/arguments.h"
#include "pairmerge/interval_merging.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/run.h"
#include "pairmerge/table_reader.h"

namespace {

// Every pair of a non-empty X set and a non-empty Y set, as counted lists.
std::vector<std::pair<std::vector<int>, std::vector<int>>> all_pairs(
    const mining::AttributePartition& at) {
  std::vector<std::pair<std::vector<int>, std::vector<int>>> pairs;
  // Each bit of a mask picks one attribute, and both masks start at 1 so that neither side is ever
  // empty. Three left and two right attributes give 7 * 3 = 21 pairs; the list doubles with about
  // every added attribute and is held in memory whole.
  for (long long xm = 1; xm < (1LL << at.left_count); ++xm) {
    for (long long ym = 1; ym < (1LL << at.right_count); ++ym) {
      std::vector<int> x{0};
      std::vector<int> y{0};
      for (int i = 0; i < at.left_count; ++i) {
        if (xm & (1LL << i)) x.push_back(at.left_attributes[i]);
      }
      for (int j = 0; j < at.right_count; ++j) {
        if (ym & (1LL << j)) y.push_back(at.right_attributes[j]);
      }
      // Slot 0 was only a placeholder until now: with two attributes picked the list has three
      // entries, so the count stored is 2.
      x[0] = static_cast<int>(x.size()) - 1;
      y[0] = static_cast<int>(y.size()) - 1;
      pairs.emplace_back(std::move(x), std::move(y));
    }
  }
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: balance_bench TABLE RIGHT_ATTRIBUTE... [--rounds N]\n");
    return 1;
  }
  int rounds = 3;
  std::vector<int> right;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else {
      right.push_back(std::atoi(argv[i]));
    }
  }
  try {
    pairmerge::MergeContext s(argv[1], "out", right, 1, "0");
    pairmerge::read_table(s.problem);
    pairmerge::check_right_attributes(s.problem);
    pairmerge::set_up_search(s);
    // The pairs are built before any clock starts, so that their cost enters neither timing.
    const auto pairs = all_pairs(s.problem.attributes);

    using Clock = std::chrono::steady_clock;
    double best_cached = 1e300;
    double best_incremental = 1e300;
    double checksum_cached = 0.0;
    double checksum_incremental = 0.0;
    for (int round = 0; round < rounds; ++round) {
      auto start = Clock::now();
      // Cleared in every round, so that after the loop it holds the sum of one pass, whatever the
      // number of rounds.
      checksum_cached = 0.0;
      for (const auto& [x, y] : pairs) {
        // Both timed loops copy the pair into the worker in the same way, so the copying weighs
        // equally on the two times.
        s.worker.pair.x = x;
        s.worker.pair.y = y;
        checksum_cached += pairmerge::balance_pair_cached(s.problem, s.worker);
        // The number of merges is added to the returned score, so that two searches with equal
        // scores but different merge counts can still be told apart.
        checksum_cached += static_cast<double>(s.worker.balance.merges.size());
      }
      best_cached =
          std::min(best_cached, std::chrono::duration<double>(Clock::now() - start).count());
      start = Clock::now();
      checksum_incremental = 0.0;
      for (const auto& [x, y] : pairs) {
        s.worker.pair.x = x;
        s.worker.pair.y = y;
        checksum_incremental += pairmerge::balance_pair(s.problem, s.worker);
        checksum_incremental += static_cast<double>(s.worker.balance.merges.size());
      }
      best_incremental =
          std::min(best_incremental, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("pairs %zu\ncached full re-sum %.4f s\nincremental %.4f s\nratio %.2f\n",
                pairs.size(), best_cached, best_incremental, best_cached / best_incremental);
    // Exact comparison is meant here: both sums add their terms in the same pair order, so equal
    // scores and merge counts give the same double without any tolerance.
    if (checksum_cached != checksum_incremental) {
      std::fprintf(stderr, "the two scorings disagree\n");
      return 1;
    }
    return 0;
  } catch (const mining::InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
