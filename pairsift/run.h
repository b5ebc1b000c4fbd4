// The run of pairsift once its transactions are read: set-up, pairwise information,
// set extension, merge report and the final reports.
#pragma once

namespace pairsift {

struct SiftContext;

// Partitions the attributes by the left count, builds the transaction value domains (the
// present rows of every attribute; no step reads normalised values or gaps) and the row
// bitsets, allocates the search state
// (result records sized by the longest row), then writes "calculate pairwise mi" and
// computes the pairwise information.
void set_up_search(SiftContext& s);

// set_up_search, then "Start extend", the set extension on the given number of threads, the
// merge report and the report files under the plain output name.
void run_search(SiftContext& s, int threads = 1);

}  // namespace pairsift
