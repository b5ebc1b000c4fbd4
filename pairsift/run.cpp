// The run of pairsift once its transactions are read.
#include "pairsift/run.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pairsift/sift_context.h"
#include "engine/input_error.h"
#include "engine/search_stop.h"
#include "engine/reports.h"
#include "engine/result_list.h"
#include "engine/value_domains.h"
#include "pairsift/merge_report.h"
#include "pairsift/pairwise_mi.h"
#include "pairsift/row_sets.h"
#include "pairsift/set_extension.h"

namespace pairsift {

namespace {

// The result list, and the average row length the search weighs its ways of finding
// candidates by. Every set pair the search values lies within one row, so neither side ever
// holds more attributes than the longest row: the result records get that capacity (at most
// the side's attribute count), which keeps the list small for data with thousands of items.
void allocate_search_state(SiftContext& s) {
  int longest = 0;
  long long listed = 0;
  for (const std::span<const double> row : s.table.rows) {
    longest = std::max(longest, static_cast<int>(row[0]));
    listed += static_cast<long long>(row[0]);
  }
  s.sift.average_row_length = 1 + listed / std::max(1, s.table.row_count);
  const int left = s.attributes.left_count;
  const int right = s.attributes.right_count;
  s.result_list.allocate(s.result_list.number_of_result, std::min(left, longest),
                         std::min(right, longest));
}

// Counts the units of the search, the starting pairs of attributes not excluded. Under
// exclusions the largest pairwise value a starting pair must reach to grow is the largest
// among those pairs: an excluded pair leaves the others their growth.
void count_units(SiftContext& s) {
  SiftState& sift = s.sift;
  const mining::AttributePartition& p = s.attributes;
  long long units = 0;
  double largest = 0.0;
  for (int i = 0; i < p.left_count; ++i) {
    const int x = p.left_attributes[i];
    const PairwiseRow values = sift.pairwise_mi.row(x);
    for (int k = 0; k < values.size; ++k) {
      const double v = values.values[k];
      if (!(v > 0)) continue;
      if (sift.excluded_id(x) || sift.excluded_id(p.right_attributes[values.column(k)])) {
        continue;
      }
      ++units;
      largest = std::max(largest, v);
    }
  }
  s.unit_total = units;
  if (!sift.excluded.empty()) sift.pairwise_max = largest;
}

}  // namespace

void set_up_search(SiftContext& s, int threads) {
  s.partition_by_count();
  mining::build_transaction_domains(s.table, s.ids.id_count(), s.domains);
  build_row_bitsets(s);
  allocate_search_state(s);
  *s.console << "calculate pairwise mi\n";
  compute_pairwise_mi(s, threads);
  count_units(s);
}

bool run_search(SiftContext& s, int threads) {
  set_up_search(s, threads);
  *s.console << "Start extend\n";
  const SiftControl* control = s.control;
  mining::SearchStop* stop = control != nullptr ? control->stop : nullptr;
  if (control != nullptr && control->restore) control->restore(s);
  bool stopped = false;
  if (stop != nullptr) stop->start();
  try {
    stopped = seed_pairs(s, threads).stopped;
  } catch (const mining::ResultListFull& full) {
    throw mining::InputError(
        s.input_file + ": the result list outgrew the memory available to this run at " +
        std::to_string(full.records()) + " results (number_of_result = " +
        std::to_string(s.result_list.number_of_result) +
        "); a smaller number_of_result keeps it within");
  }
  if (stop != nullptr) {
    if (!stopped && stop->signal_pending()) stopped = true;
    stop->release_signals();
  }
  if (stopped && control->save) control->save();
  // A signal ends the run as soon as the checkpoint is whole, as it would without one.
  if (stopped && stop->reason() == mining::StopReason::kSignal) return true;
  write_merge_report(s);
  mining::write_reports(s.result_list, s.output_file, 0, nullptr, s.reporter());
  return stopped;
}

std::string search_counts_line(const SiftContext& s) {
  const mining::ResultList& list = s.result_list;
  int grown = 0;
  for (int k = 0; k < list.result_count; ++k) {
    const mining::ResultRecord& result = list.results[k];
    if (result.x_size > 1 || result.y_size > 1) ++grown;
  }
  return "set pairs evaluated: " + std::to_string(s.sets_evaluated) +
         ", kept: " + std::to_string(list.result_count) +
         ", kept with more than one attribute on a side: " + std::to_string(grown);
}

}  // namespace pairsift
