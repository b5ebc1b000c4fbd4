// Dense ids of the attributes present in some row.
#include "pairsift/attribute_ids.h"

#include <algorithm>

#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// Numbers are mapped through a table over every attribute number when that table holds no
// more entries than the rows list numbers (the rows take twice its bytes for them);
// otherwise a copy of the numbers listed is sorted and each is looked up among them. Either
// way the work space is at most half the rows' numbers.
constexpr long long kNumberTablePerListed = 1;
constexpr long long kNumberTableSlack = 1024;

}  // namespace

int AttributeIds::id_of(int a) const {
  const auto it = std::lower_bound(numbers.begin(), numbers.end(), a);
  return it != numbers.end() && *it == a ? static_cast<int>(it - numbers.begin()) : -1;
}

void index_attributes(SiftContext& s) {
  AttributeIds& ids = s.ids;
  if (ids.indexed) return;
  mining::Table& t = s.table;
  ids.attribute_count = t.attribute_count;
  long long listed = 0;
  for (const std::span<const double> row : t.rows) listed += static_cast<long long>(row[0]);

  std::vector<int>& numbers = ids.numbers;
  numbers.clear();
  if (t.attribute_count <= kNumberTablePerListed * listed + kNumberTableSlack) {
    std::vector<int> id_of_number(static_cast<std::size_t>(std::max(t.attribute_count, 0)), -1);
    for (const std::span<const double> row : t.rows) {
      for (std::size_t j = 1; j < row.size(); ++j) id_of_number[static_cast<int>(row[j])] = 0;
    }
    for (int a = 0; a < t.attribute_count; ++a) {
      if (id_of_number[a] < 0) continue;
      id_of_number[a] = static_cast<int>(numbers.size());
      numbers.push_back(a);
    }
    for (const std::span<double> row : t.rows) {
      for (std::size_t j = 1; j < row.size(); ++j) row[j] = id_of_number[static_cast<int>(row[j])];
    }
  } else {
    numbers.reserve(static_cast<std::size_t>(listed));
    for (const std::span<const double> row : t.rows) {
      for (std::size_t j = 1; j < row.size(); ++j) numbers.push_back(static_cast<int>(row[j]));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    numbers.shrink_to_fit();
    for (const std::span<double> row : t.rows) {
      for (std::size_t j = 1; j < row.size(); ++j) row[j] = ids.id_of(static_cast<int>(row[j]));
    }
  }
  ids.left_ids = static_cast<int>(
      std::lower_bound(numbers.begin(), numbers.end(), ids.left_count) - numbers.begin());
  ids.indexed = true;
}

}  // namespace pairsift
