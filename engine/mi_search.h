// The search context of a pairsift run: paths, table, attribute partition, value domains,
// pair sets, saved pair, result list and the transaction search fields.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/error_reporter.h"
#include "engine/result_list.h"
#include "engine/sift_state.h"
#include "engine/table.h"
#include "engine/value_domains.h"

namespace mining {

class ProgressMeter;

// The pair being searched and the pair handed to the evaluation and the result list.
struct PairState {
  std::vector<int> x_set;
  std::vector<int> y_set;
  int x_size = 0;
  int y_size = 0;
  // saved_capacity counted lists each: entry 0 is the size, the attribute numbers follow.
  std::vector<std::vector<int>> saved_x;
  std::vector<std::vector<int>> saved_y;
  int saved_capacity = 0;

  // Empty sets with room for every left and right attribute, and one saved slot.
  void allocate(int left_count, int right_count);
};

// Progress of the pair search.
struct SearchProgress {
  double report_threshold = 0.0;
  int start_left_index = 0;
  int pair_counter = 0;
};

// Settings of pairsift's constructor.
struct SiftSettings {
  std::string input_file;
  std::string output_file;
  int left_count = 0;
  std::vector<int> categorical_attributes;
  int number_of_result = 0;
  bool pruning[4] = {false, false, false, false};
  int l = 0;
  int r = 0;
};

struct MiSearch {
  explicit MiSearch(const SiftSettings& settings);

  std::string input_file;
  std::string output_file;
  Table table;
  AttributePartition attributes;
  ValueDomains domains;
  PairState pair;
  ResultList result_list;
  Measures measures;
  SiftState sift;
  SearchProgress progress;

  // Where console text and error lines go; tests point them at string streams.
  std::ostream* console;
  std::ostream* errors;
  // Counts the work of the search for the progress line; null when no line is drawn.
  ProgressMeter* meter = nullptr;
  // Set when a report file could not be written or the cluster evaluation had to stop;
  // the run still finishes, then ends with exit status 1.
  bool run_failed = false;

  // pairsift: left attributes 0..n-1, right attributes n..attribute_count-1.
  void partition_by_count();
  // Copies the current X and Y sets into slot 0 of saved_x and saved_y.
  void save_pair();
  // The error stream and failure flag of this run, for the functions that report failures.
  ErrorReporter reporter() { return {errors, &run_failed}; }
  // Returns all memory the context owns and empties both paths.
  void release();
};

}  // namespace mining
