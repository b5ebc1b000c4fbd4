// The run of pairsift once its transactions are read.
#include "pairsift/run.h"

#include <ostream>

#include "engine/mi_search.h"
#include "engine/reports.h"
#include "engine/value_domains.h"
#include "pairsift/merge_report.h"
#include "pairsift/pairwise_mi.h"
#include "pairsift/row_sets.h"
#include "pairsift/set_extension.h"

namespace pairsift {

void set_up_search(mining::MiSearch& s) {
  s.progress.report_threshold = 0.0;
  s.progress.pair_counter = 0;
  s.partition_by_count();
  mining::build_transaction_domains(s);
  mining::normalise_domains(s);
  mining::order_gaps(s);
  build_row_bitsets(s);
  s.allocate_search_state();
  *s.console << "calculate pairwise mi\n";
  compute_pairwise_mi(s);
}

void run_search(mining::MiSearch& s) {
  set_up_search(s);
  *s.console << "Start extend\n";
  seed_pairs(s);
  write_merge_report(s);
  mining::write_reports(s, nullptr);
}

}  // namespace pairsift
