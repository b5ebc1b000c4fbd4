// The run of pairmerge once its table is read.
#include "pairmerge/run.h"

#include "engine/mi_search.h"
#include "engine/reports.h"
#include "engine/value_domains.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/result_clustering.h"

namespace pairmerge {

void set_up_search(mining::MiSearch& s) {
  s.progress.report_threshold = 0.0;
  s.progress.pair_counter = 0;
  s.partition_attributes();
  mining::build_value_domains(s);
  mining::normalise_domains(s);
  mining::order_gaps(s);
  s.allocate_search_state();
}

void run_search(mining::MiSearch& s) {
  set_up_search(s);
  search_pairs(s);
  evaluate_clusters(s);
  mining::write_reports(s, nullptr);
}

}  // namespace pairmerge
