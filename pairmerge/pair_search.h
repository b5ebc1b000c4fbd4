// Depth-first enumeration of every pair of a non-empty X set and a non-empty Y set.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "pairmerge/interval_merging.h"

namespace pairmerge {

struct MergeContext;
struct MergeProblem;

// Evaluated pairs between two progress reports.
inline constexpr int kProgressStep = 1000;
// Rise of the report threshold after each rewrite of the reports during the search.
inline constexpr double kReportThresholdStep = 0.001;
// Prefix text of the main report rewritten during the search.
inline constexpr const char* kSearchReportPrefix = "0";

// Pairs handed out to the workers and not yet committed: at least the minimum per worker
// thread, and up to the maximum per worker while their outcomes (about kOutcomeBytesPerRow
// per table row each) stay within one budget for all workers together. A longer window
// keeps the workers busy past a slow pair that the commits wait for; the shared budget keeps
// the window's memory from growing with the thread count beyond the minimum.
inline constexpr int kMinPairsInFlightPerWorker = 2;
inline constexpr int kMaxPairsInFlightPerWorker = 16;
inline constexpr std::size_t kOutcomeBudget = std::size_t{1} << 21;
inline constexpr std::size_t kOutcomeBytesPerRow = 48;

// The pairs in flight for the given number of workers on a table of the given rows.
std::size_t pairs_in_flight(int workers, int rows);

// The pairs the search of the problem evaluates: every non-empty X set of the left attributes
// from start_left_index on with every non-empty Y set, (2^left - 1)(2^right - 1), as a double
// (the count soon exceeds every integer type).
double pair_count(const MergeProblem& problem);

// Evaluates every pair of the context's problem, each reached along one path: an X set grows
// only while the Y set holds one attribute, then the Y set grows. threads workers evaluate
// pairs side by side (1: one after the other on the calling thread, with the context's
// worker); the sink commits every pair in the order of the search, so the output does not
// depend on threads. Per pair: its console text and offers; every 1000th pair prints the
// pair and the count; while the best result lies above report_threshold, the reports are
// rewritten under the search prefix, the threshold rises by 0.001 and the pair is printed
// as valid. Of the threads asked for, no more start than there are pairs, nor than the
// memory left holds (workers_that_fit), nor than the system lets start; fewer than asked
// for for either of the last two reasons is said in one line on the sink's error stream,
// and a system that starts none ends the search with InputError.
void search_pairs(MergeContext& context, PairStrategy strategy = {}, int threads = 1);

// Writes the label, a tab, each of the first count numbers followed by a blank, and a line
// end, then flushes.
void print_set(std::ostream& out, const char* label, const std::vector<int>& set, int count);

}  // namespace pairmerge
