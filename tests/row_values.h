// A row of a table as a vector of its values, for comparing rows with expected values.
#pragma once

#include <span>
#include <vector>

namespace testing_support {

inline std::vector<double> row_values(std::span<const double> row) {
  return {row.begin(), row.end()};
}

}  // namespace testing_support
