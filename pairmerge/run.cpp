// The run of pairmerge once its table is read.
#include "pairmerge/run.h"

#include <algorithm>

#include "engine/search_stop.h"
#include "engine/value_domains.h"
#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/interval_score_cache.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"
#include "pairmerge/result_clustering.h"

namespace pairmerge {

namespace {

// Interval row counts whose term the run's table holds (8 bytes each).
constexpr int kTabledIntervalCounts = 1 << 15;

}  // namespace

void set_up_search(MergeContext& context, int threads) {
  MergeProblem& problem = context.problem;
  MergeSink& sink = context.sink;
  sink.report_threshold = 0.0;
  sink.pair_counter = 0;
  partition_attributes(problem.table.attribute_count, problem.attributes);
  exclude_attributes(problem.excluded, problem.attributes);
  mining::build_value_domains(problem.table, problem.domains, threads);
  mining::normalise_domains(problem.domains);
  mining::order_gaps(problem.attributes, problem.domains);
  // The table covers the counts most intervals have; a larger count is computed when asked
  // (the same double), so a table of many rows does not hold a term per row.
  const int rows = problem.table.row_count;
  const int tabled = std::min(rows, kTabledIntervalCounts);
  problem.interval_terms.resize(static_cast<std::size_t>(tabled) + 1);
  for (int c = 0; c <= tabled; ++c) {
    problem.interval_terms[c] = interval_term(c, static_cast<double>(rows));
  }
  sink.result_list.allocate(sink.result_list.number_of_result, problem.attributes.left_count,
                            problem.attributes.right_count);
  context.worker.allocate(problem);
}

bool run_search(MergeContext& context, int threads, ClusterSummary* clusters,
                const SearchControl* control,
                const std::function<void(MergeContext&)>& resume) {
  set_up_search(context, threads);
  if (resume) resume(context);
  const bool stopped = search_pairs(context, PairStrategy{}, threads, control);
  // A signal ends the run as soon as the checkpoint is whole, as it would without one.
  if (stopped && control->stop->reason() == mining::StopReason::kSignal) return true;
  if (context.problem.evaluate_clusters) {
    evaluate_clusters(context.problem, context.sink.result_list, context.sink.reporter(),
                      clusters);
  } else if (clusters != nullptr) {
    clusters->stop = "the clusters were not evaluated (--no-evaluation)";
  }
  write_sink_reports(context.problem, context.sink, nullptr);
  return stopped;
}

}  // namespace pairmerge
