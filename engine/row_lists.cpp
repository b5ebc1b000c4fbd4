// Merge-walk intersection of ascending row lists.
#include "engine/row_lists.h"

namespace mining {

// Walks two ascending lists in step, advancing whichever side holds the smaller row, so one pass
// finds the shared rows.
void intersect_rows(const std::vector<int>& a, const std::vector<int>& b, std::vector<int>& out) {
  // An input passed as out would be emptied here.
  out.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      out.push_back(a[i]);
      ++i;
      ++j;
    }
  }
}

int count_common(const std::vector<int>& a, const std::vector<int>& b) {
  int common = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      // Repeats pair off: {2, 2, 5} and {2, 2, 2} share 2.
      ++common;
      ++i;
      ++j;
    }
  }
  return common;
}

}  // namespace mining
