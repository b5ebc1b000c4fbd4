// A pairsift run for a caller that holds its transactions and settings in memory (the
// Python module): the same reading, search and reports as the program, with the console
// text, the reports, the progress line and the stop as sinks the caller chooses.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/result_list.h"
#include "pairsift/input_options.h"

namespace mining {
class ProgressMeter;
class SearchStop;
}  // namespace mining

namespace pairsift {

// Where the transactions come from: a file in one of the program's formats, or their text
// held in memory (read by the reader of that format, so baskets in memory and their file
// give the same transactions).
struct SiftSource {
  // The file, or for transactions in memory the name they go by in messages.
  std::string name;
  InputFormat format = InputFormat::transactions;
  char separator = ',';
  bool in_memory = false;
  std::string text;
};

// The settings of a run, as the program's arguments and options give them.
struct SiftRequest {
  SiftSource source;
  // Named items: the left items by name, numbered first in this order; their count is n.
  std::vector<std::string> left_items;
  // Numbered transactions: n, the left attributes 0 .. n-1.
  int left_count = 0;
  int categorical_count = 0;  // m
  bool pruning[4] = {false, true, true, true};
  int l = 1;
  int r = 1;
  std::string results = "100";  // number_of_result
  bool grow_all = false;
  bool rank_set = false;
  int threads = 1;
  // --max-x, --max-y and --exclude; not given when empty.
  std::optional<int> max_x;
  std::optional<int> max_y;
  std::vector<std::string> exclude;
  // The folder the reports go to, the main report named report_name there; empty: no file
  // is written.
  std::string report_folder;
  std::string report_name = "results.txt";
};

// Where the run's text goes and what can stop it; every member may be null.
struct SiftSinks {
  std::ostream* console = nullptr;  // the program's standard output; null: dropped
  mining::ProgressMeter* meter = nullptr;
  mining::SearchStop* stop = nullptr;  // its request_stop ends the search, nothing written
};

// What a run found.
struct SiftOutcome {
  mining::ResultList results;
  mining::AttributeNames names;
  int rows = 0;
  int attributes = 0;
  int threads = 0;  // the workers that ran
  long long sets_evaluated = 0;
  long long units_total = 0;
  std::string counts_line;  // "set pairs evaluated: ..."
  double read_seconds = 0.0;
  double search_seconds = 0.0;  // search and reports
  bool stopped = false;  // through the stop sink; nothing was written
  // Lines the program writes to standard error besides its error line; failed: a report
  // could not be written.
  std::string notes;
  bool failed = false;

  // The --tsv table of the results, as the program writes it.
  std::string tsv() const;
};

// Reads the transactions and runs the search as the program does with these settings.
// Throws mining::InputError with the program's error line for settings or input it refuses.
SiftOutcome run_sift(const SiftRequest& request, const SiftSinks& sinks);

}  // namespace pairsift
