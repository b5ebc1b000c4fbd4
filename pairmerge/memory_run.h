// A pairmerge run for a caller that holds its table and settings in memory (the Python
// module): the same reading, search, cluster evaluation and reports as the program, with the
// console text, the reports, the progress line and the stop as sinks the caller chooses.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/result_list.h"
#include "pairmerge/arguments.h"
#include "pairmerge/cluster_evaluation.h"

namespace mining {
class ProgressMeter;
class SearchStop;
}  // namespace mining

namespace pairmerge {

// Where the table comes from: a file in one of the program's formats, or the text of a
// table with a header line held in memory (read by the same reader as a file of that
// format, so a frame and its file give the same table).
struct MergeSource {
  // The file, or for a table in memory the name it goes by in messages.
  std::string name;
  TableInput input;
  bool in_memory = false;
  std::string text;  // the table in memory
};

// The settings of a run, as the program's arguments and options give them.
struct MergeRequest {
  MergeSource source;
  // Right attributes and categorical columns: names or numbers (numbers only for a table
  // without a header line).
  std::vector<std::string> right;
  std::vector<std::string> categorical;
  std::string threshold = "0.5";  // merging_threshold as the command line gives it
  std::string results = "100";    // number_of_result
  int threads = 1;
  // --max-x, --max-y and --exclude; not given when empty.
  std::optional<int> max_x;
  std::optional<int> max_y;
  std::vector<std::string> exclude;
  // Class labels by document (label of document k at k-1): the clusters are rated against
  // them. Without them the clusters are not evaluated (as --no-evaluation).
  std::optional<std::vector<ClassLabel>> classes;
  // The folder the reports go to, the main report named report_name there; empty: no file
  // is written.
  std::string report_folder;
  std::string report_name = "results.txt";
};

// Where the run's text goes and what can stop it; every member may be null.
struct MergeSinks {
  std::ostream* console = nullptr;   // the program's standard output; null: dropped
  mining::ProgressMeter* meter = nullptr;
  mining::SearchStop* stop = nullptr;  // its request_stop ends the search, nothing written
};

// What a run found.
struct MergeOutcome {
  mining::ResultList results;
  mining::AttributeNames names;
  int rows = 0;
  int attributes = 0;
  double total_weight = 0.0;
  long long pairs_evaluated = 0;
  double pairs_total = 0.0;
  double read_seconds = 0.0;
  double search_seconds = 0.0;  // search, evaluation and reports
  // The run was stopped through the stop sink: results and summary are those so far, and
  // nothing was written.
  bool stopped = false;
  // The cluster evaluation (with classes only).
  std::optional<ClusterSummary> clusters;
  // Lines the program writes to standard error besides its error line (warnings, notes,
  // failed report writes); failed: a report could not be written or the evaluation stopped.
  std::string notes;
  bool failed = false;

  // The --tsv table of the results, as the program writes it.
  std::string tsv() const;
};

// Reads the table and runs the search as the program does with these settings. Throws
// mining::InputError with the program's error line for settings or a table it refuses.
MergeOutcome run_merge(const MergeRequest& request, const MergeSinks& sinks);

}  // namespace pairmerge
