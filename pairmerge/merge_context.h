// The search context of pairmerge in three parts: the problem (read-only once set up), the
// evaluation state of one worker, and the ordered sink of results, console text and reports.
#pragma once

#include <string>
#include <vector>

#include "engine/result_list.h"
#include "engine/table.h"
#include "engine/value_domains.h"
#include "pairmerge/balance_record.h"
#include "pairmerge/cell_measure_by_cell.h"
#include "pairmerge/cell_work.h"
#include "pairmerge/interval_score_cache.h"
#include "pairmerge/interval_state.h"
#include "pairmerge/merge_sink.h"
#include "pairmerge/set_score.h"

namespace pairmerge {

// What every evaluation reads and none writes once the set-up is done.
struct MergeProblem {
  std::string input_file;
  std::string output_file;
  mining::Table table;
  mining::AttributePartition attributes;
  mining::ValueDomains domains;
  double merging_threshold = 0.0;
  int start_left_index = 0;  // first left attribute the search starts from
  // The most attributes a pair's X side and Y side may have (0: no bound); pairs beyond them
  // are skipped, the others keep their order.
  int max_x = 0;
  int max_y = 0;
  // Attributes that take part in no pair: left out of both attribute lists at the set-up
  // (ascending, each once).
  std::vector<int> excluded;
  // interval_term(c, row_count) for c = 0 up to row_count or a cap (see run.cpp), so the
  // balancing takes no logarithm for most intervals.
  std::vector<double> interval_terms;
  // The class-label file the clusters are rated against; empty uses the file named from
  // input_file (class_file_name).
  std::string class_file;
  // Whether the results are clustered and rated against the class labels after the search
  // (--no-evaluation clears it: no class file is read and no merge report is written).
  bool evaluate_clusters = true;
};

// The pair being evaluated: counted attribute lists, entry 0 the size, the numbers follow.
struct EvaluatedPair {
  std::vector<int> x;
  std::vector<int> y;

  // Takes the first x_size entries of x_set and the first y_size of y_set.
  void assign(const std::vector<int>& x_set, int x_size, const std::vector<int>& y_set, int y_size);
};

// The evaluation state of one worker: everything a pair's balancing, interval row lists and
// cell tally write, reused from one pair to the next.
struct MergeWorker {
  IntervalState intervals;
  EvaluatedPair pair;
  CellWork cell;
  IntervalScoreCache score_cache;
  SetScore x_score;
  SetScore y_score;
  BalanceRecord balance;
  CellTally tally;

  // Sizes the interval state, the pair and the row-by-row work fields for the problem's
  // partition and value domains.
  void allocate(const MergeProblem& problem);
  // Calls allocate unless it was called before, so that a worker that never gets a pair
  // never holds its state (a run of one pair on many threads).
  void allocate_on_first_use(const MergeProblem& problem);
  bool allocated = false;  // set by allocate
};

// The whole context of a run: one problem, one worker for the sequential path, one sink.
struct MergeContext {
  // The right-attribute list is copied; the result list will hold up to result_capacity
  // entries; the merging threshold converts leniently.
  MergeContext(std::string input, std::string output, const std::vector<int>& right,
               int result_capacity, const std::string& merging_threshold_text);

  MergeProblem problem;
  MergeWorker worker;
  MergeSink sink;
};

// Left attributes = every attribute the cursor over right_attributes does not take.
void partition_attributes(int attribute_count, mining::AttributePartition& attributes);

// Removes the excluded attributes (ascending) from both lists of the partition; the others
// keep their order.
void exclude_attributes(const std::vector<int>& excluded, mining::AttributePartition& attributes);

// Writes the sink's result list to the reports of the problem's output file (with the prefix,
// or the final names without one); failures mark the sink's run as failed.
void write_sink_reports(const MergeProblem& problem, MergeSink& sink, const std::string* prefix);

}  // namespace pairmerge
