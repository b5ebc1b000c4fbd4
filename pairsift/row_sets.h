// Row sets of transaction attributes: the present rows of an attribute, membership tests and
// the restrictions of an ascending row list to the rows where an attribute is present or
// absent. Frequent attributes answer from a bitset, the others from their row list.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mi_search.h"

namespace pairsift {

// The ascending row list of the present value (1.0) of attribute a.
inline const std::vector<int>& present_rows(const mining::MiSearch& s, int a) {
  return s.domains.value_groups[a][1].rows;
}

// Number of rows in which attribute a is present.
inline int present_count(const mining::MiSearch& s, int a) {
  return s.domains.value_groups[a][1].row_count;
}

// Gives every attribute whose present rows fill at least one row in 32 a bitset of its
// present rows (a bitset of that attribute is no larger than its row list); the others keep
// an empty entry. Needs the transaction value domains.
void build_row_bitsets(mining::MiSearch& s);

// out = the rows of the ascending list rows in which attribute a is present, ascending.
void keep_present(const mining::MiSearch& s, const std::vector<int>& rows, int a,
                  std::vector<int>& out);

// out = the rows in which both attributes a and b are present, ascending.
void intersect_present(const mining::MiSearch& s, int a, int b, std::vector<int>& out);

// Splits the ascending list rows by attribute a: absent receives the rows without a,
// present the rows with a, both ascending.
void split_by_presence(const mining::MiSearch& s, const std::vector<int>& rows, int a,
                       std::vector<int>& absent, std::vector<int>& present);

// Number of rows of the ascending list rows in which attribute a is present.
int count_present(const mining::MiSearch& s, const std::vector<int>& rows, int a);

// The plain strategy: out = the merge-intersection of two ascending lists.
void merge_intersection(const std::vector<int>& a, const std::vector<int>& b,
                        std::vector<int>& out);

// The plain strategy: out = the rows of a that are not in b (both ascending).
void merge_difference(const std::vector<int>& a, const std::vector<int>& b,
                      std::vector<int>& out);

}  // namespace pairsift
