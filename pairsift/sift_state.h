// Fields of the transaction search of pairsift: pruning settings, pairwise information,
// and the bitsets of frequent attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pairsift/pairwise_table.h"

namespace pairsift {

struct SiftState {
  bool pruning_1 = false;  // stored, consulted by no step
  bool pruning_2 = false;
  bool pruning_3 = false;
  bool pruning_4 = false;
  int l = 0;  // smallest X size at which technique 4 applies
  int r = 0;  // smallest Y size at which technique 4 applies
  // --grow=all: every accepted starting pair grows, not only one whose value reaches the
  // largest pairwise value.
  bool grow_all = false;
  // --rank=set: a set pair is offered to the result list with the information of its own
  // 2x2 table of row counts instead of the increment of its last step. Growth and pruning
  // still go by the increments.
  bool rank_set = false;
  // --max-x, --max-y: the most attributes a side grows to (0: no bound).
  int max_x = 0;
  int max_y = 0;
  // --exclude: per attribute id, whether it takes part in no set pair (empty: none does).
  std::vector<char> excluded;
  bool excluded_id(int id) const {
    return !excluded.empty() && excluded[static_cast<std::size_t>(id)] != 0;
  }

  // Pairwise value of left attribute x with right attribute y, kept for the pairs that
  // share a row: row x (0 <= x < left_count), column y - left_count; read through value().
  PairwiseTable pairwise_mi;
  // Set by tests: keep the pairwise values as sorted rows or as full rows whatever their
  // size. Every output is the same.
  PairwiseForm pairwise_form = PairwiseForm::kChosen;
  double pairwise_max = 0.0;
  double pairwise_mean = 0.0;
  double pairwise_sd = 0.0;
  // Attributes listed per row, rounded down, plus one: what scanning a row costs.
  long long average_row_length = 1;
  // Joint row count of every pair with a positive pairwise value, in the order the search
  // starts its pairs, so that a starting pair that does not grow needs no row intersection.
  std::vector<int> starting_joint_rows;

  // Present rows of the attributes frequent enough that a bitset of all rows takes no more
  // room than their row list; empty for every other attribute. Bit r of word r / 64 is row r.
  std::vector<std::vector<std::uint64_t>> present_bits;
  // Count with the plain strategy (merge-intersections of row lists only): the reference the
  // tests compare the fast counts against. Every count, and so every output, is the same.
  bool plain_counts = false;
  // Set by tests: the best values (technique 4) a worker thread starts a subtree from: the
  // committed ones (0), none (1), or every size unbeatable (2). Every start gives the same
  // output; 1 and 2 make the ordered commit overrule the workers' verdicts.
  int worker_best_start = 0;
  // Set by tests: workers hand off work at every chance instead of only while another
  // worker waits for some, so that every way of splitting a subtree is taken.
  bool split_always = false;
  // What the traces of parallel workers may hold, in traced pairs (24 bytes each): a job
  // whose trace reaches trace_cut hands off the rest of its work and ends; while the traces
  // done and waiting for the commit hold more than trace_backlog, a worker that is free
  // takes only the job the commit waits for. Tests set small values, so that every job is
  // cut and the workers wait.
  std::size_t trace_cut = std::size_t{1} << 16;
  std::size_t trace_backlog = std::size_t{1} << 21;
  // When set (by tests), receives every set pair the search values, X side and Y side in
  // the order added, in the order of the search.
  std::vector<std::pair<std::vector<int>, std::vector<int>>>* evaluation_log = nullptr;
};

}  // namespace pairsift
