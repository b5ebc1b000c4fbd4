// Seeded random weighted tables for comparing the fast strategies with the plain ones.
#pragma once

#include <random>
#include <vector>

namespace testing_support {

struct RandomTable {
  std::vector<std::vector<double>> rows;
  std::vector<int> weights;
};

// rows x attributes values, each attribute drawing from its own pool of up to `distinct`
// values. Pools mix small integers, halves, both zeros (0.0 and -0.0) and, when
// `excluded` is set, the excluded bound 999999999.0. Weights lie in 0..max_weight with at
// least one positive.
inline RandomTable random_table(std::mt19937& rng, int rows, int attributes, int distinct,
                                int max_weight, bool excluded) {
  RandomTable t;
  std::vector<std::vector<double>> pools(attributes);
  for (auto& pool : pools) {
    const int size = std::uniform_int_distribution<int>(1, distinct)(rng);
    for (int i = 0; i < size; ++i) {
      switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
          pool.push_back(std::uniform_int_distribution<int>(0, 1)(rng) ? 0.0 : -0.0);
          break;
        case 1:
          pool.push_back(excluded ? 999999999.0 : 7.0);
          break;
        case 2:
          pool.push_back(std::uniform_int_distribution<int>(-20, 20)(rng) * 0.5);
          break;
        default:
          pool.push_back(std::uniform_int_distribution<int>(0, 3 * distinct)(rng));
      }
    }
  }
  for (int r = 0; r < rows; ++r) {
    std::vector<double> row(attributes);
    for (int a = 0; a < attributes; ++a) {
      const auto& pool = pools[a];
      row[a] = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    }
    t.rows.push_back(row);
    t.weights.push_back(std::uniform_int_distribution<int>(0, max_weight)(rng));
  }
  t.weights[std::uniform_int_distribution<int>(0, rows - 1)(rng)] = 1 + max_weight;
  return t;
}

}  // namespace testing_support
