// Ascending row lists: the merge-walk intersection every restriction of a row set uses.
#pragma once

#include <vector>

namespace mining {

// Rows that occur in both ascending lists, ascending, written into out (replacing it).
void intersect_rows(const std::vector<int>& a, const std::vector<int>& b, std::vector<int>& out);

// Number of entries the two ascending lists share.
int count_common(const std::vector<int>& a, const std::vector<int>& b);

}  // namespace mining
