// The run of pairsift once its transactions are read: set-up, pairwise information,
// set extension, merge report and the final reports.
#pragma once

#include <string>

namespace pairsift {

struct SiftContext;

// Indexes the attributes present in some row (when not done yet) and partitions them by the
// left count, builds their transaction value domains (their present rows; no step reads
// normalised values or gaps) and row bitsets, allocates the search state (result records
// sized by the longest row), then writes "calculate pairwise mi" and computes the pairwise
// information.
void set_up_search(SiftContext& s, int threads = 1);

// set_up_search, then "Start extend", the set extension on the given number of threads, the
// merge report and the report files under the plain output name. A result list that
// reaches its record budget stops the run with an InputError naming number_of_result,
// before any report is written. Under the context's control (see SiftControl): restores
// the state of an earlier run once set up, stops where the control asks and keeps its
// checkpoint, and returns true when the search stopped before its end (after a stop by a
// signal no report is written).
bool run_search(SiftContext& s, int threads = 1);

// The closing line of a search: "set pairs evaluated: N, kept: K, kept with more than one
// attribute on a side: M", where N counts every set pair valued, K the results the list
// holds and M those of them with two or more attributes on the X or the Y side.
std::string search_counts_line(const SiftContext& s);

}  // namespace pairsift
