// The search context of a run: paths, table, attribute partition, value domains, interval
// state, saved pair, result list and work fields, with construction, set-up and release.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/cell_work.h"
#include "engine/interval_state.h"
#include "engine/result_list.h"
#include "engine/sift_state.h"
#include "engine/value_domains.h"

namespace mining {

// The table as read: rows of reals, and for weighted tables one integer weight per row.
struct Table {
  int row_count = 0;
  int attribute_count = 0;
  // Dense tables: rows[r][a] is attribute a of row r. Transactions: entry 0 is the number k
  // of attributes listed, entries 1..k the attribute numbers.
  std::vector<std::vector<double>> rows;
  std::vector<int> weights;    // weighted tables only
  long long total_weight = 0;  // weighted tables only; summed in 64 bits

  void release();
};

// Which attributes are left (X side), right (Y side) and categorical.
struct AttributePartition {
  std::vector<int> right_attributes;  // caller's order, expected ascending
  int right_count = 0;
  std::vector<int> left_attributes;   // ascending
  int left_count = 0;
  std::vector<int> categorical_attributes;  // ascending; empty when there are none
  int categorical_count = 0;

  // Walks the categorical list from the start: an entry equal to a makes a categorical,
  // the first greater entry or the end of the list ends the walk.
  bool is_categorical(int a) const;
};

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
  // pairmerge form: the right-attribute list and the categorical list are copied.
  MiSearch(std::string input, std::string output, const std::vector<int>& right,
           const std::vector<int>& categorical, int result_capacity,
           const std::string& merging_threshold_text);
  // pairsift form.
  explicit MiSearch(const SiftSettings& settings);

  std::string input_file;
  std::string output_file;
  Table table;
  AttributePartition attributes;
  ValueDomains domains;
  IntervalState intervals;
  PairState pair;
  ResultList result_list;
  Measures measures;
  CellWork cell;
  SiftState sift;
  SearchProgress progress;
  double merging_threshold = 0.0;  // pairmerge only

  // Where console text and error lines go; tests point them at string streams.
  std::ostream* console;
  std::ostream* errors;
  // Set when a report file could not be written or the cluster evaluation had to stop;
  // the run still finishes, then ends with exit status 1.
  bool run_failed = false;

  // Left attributes = every attribute the cursor over right_attributes does not take.
  void partition_attributes();
  // pairsift: left attributes 0..n-1, right attributes n..attribute_count-1.
  void partition_by_count();
  // Copies the current X and Y sets into slot 0 of saved_x and saved_y.
  void save_pair();
  // Allocates the result list, interval state, pair sets, saved slot and work fields for the
  // partition and dense value domains at hand (the allocation steps of pairmerge's set-up;
  // pairsift sizes its own smaller state).
  void allocate_search_state();
  // Returns all memory the context owns and empties both paths.
  void release();
};

}  // namespace mining
