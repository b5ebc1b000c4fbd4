// The ordered sink of pairmerge: result list, console text, progress count and report
// rewrites, committed pair by pair in the order of the search.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/error_reporter.h"
#include "engine/result_list.h"
#include "pairmerge/pair_outcome.h"

namespace mining {
class ProgressMeter;
struct Table;
struct ValueDomains;
}  // namespace mining

namespace pairmerge {

// The chain markers of one pair size repeated for a block of rows, kept while the size stays.
struct RowText {
  int m = -1;
  int k = -1;
  std::size_t marker_length = 0;  // of one row's markers
  int rows_per_block = 0;
  std::string markers;
};

struct MergeSink {
  mining::ResultList result_list;
  double report_threshold = 0.0;
  int pair_counter = 0;
  // Where console text and error lines go; tests point them at string streams.
  std::ostream* console;
  std::ostream* errors;
  // Counts the pairs evaluated for the progress line; null when no line is drawn.
  mining::ProgressMeter* meter = nullptr;
  // Set when a report file could not be written or the cluster evaluation had to stop;
  // the run still finishes, then ends with exit status 1.
  bool run_failed = false;
  // Reused for the console text of the pairs, and for the bounds of a row's cell.
  RowText row_text;
  std::vector<double> bounds_low;
  std::vector<double> bounds_high;
  // Per cell of the pair being committed: what its last offer left in the list (see
  // commit_cells), and the count of list changes or removals it was made at. Sized once
  // to the most cells of any pair and reused.
  std::vector<unsigned char> offer_state;
  std::vector<long long> offer_stamp;
  // Per attribute of the table last committed: 0 while unchecked, else bit flags (checked,
  // a NaN value, both signs of zero) telling whether the rows of one cell can make
  // candidates that differ.
  const mining::Table* checked_table = nullptr;
  std::vector<unsigned char> attribute_flags;

  // Console and error streams of standard output and standard error, an empty list.
  MergeSink();
  // The error stream and failure flag of this sink, for the functions that report failures.
  mining::ErrorReporter reporter() { return {errors, &run_failed}; }
};

// Writes the console text of a pair with m X and k Y attributes measured over row_count rows:
// a "row:" mark before every 1000th row and the row's chain markers after it. text keeps the
// markers of the last pair size for the next call.
void write_row_text(std::ostream& out, int row_count, int m, int k, RowText& text);

// Commits the cells of one evaluated pair over the rows of table (whose value domains are
// domains): writes its console text,
// then offers the cell of every row, in row order, to the result list, with the cell's
// bounds widened to the row's own values. A cell the list does not admit, or one whose
// interval reaches up to kExcludedValue, is not offered. For an outcome measured cell by
// cell, a row whose offer would only repeat its cell's last offer of the pair, to a list
// that has not changed in a way that could change its fate, is passed over: the list ends
// as the offers of every row would leave it.
void commit_cells(MergeSink& sink, const PairOutcome& outcome, const mining::Table& table,
                  const mining::ValueDomains& domains);

}  // namespace pairmerge
