// Helpers of the pairsift tests: search contexts over inline transactions and seeded random
// transaction tables.
#pragma once

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "pairsift/sift_context.h"
#include "pairsift/run.h"

namespace sift_support {

using Rows = std::vector<std::vector<int>>;

// A pairsift context over the given transactions (ascending attribute numbers) with n left
// attributes; its console and error stream are the given string streams.
inline pairsift::SiftContext sift_search(const Rows& rows, int n, std::ostringstream& console,
                                    std::ostringstream& errors, int number_of_result = 100,
                                    std::vector<bool> pruning = {false, false, false, false},
                                    int l = 1, int r = 1) {
  pairsift::SiftSettings settings;
  settings.input_file = "data.txt";
  settings.output_file = "out.txt";
  settings.left_count = n;
  settings.number_of_result = number_of_result;
  for (int t = 0; t < 4; ++t) settings.pruning[t] = pruning[t];
  settings.l = l;
  settings.r = r;
  pairsift::SiftContext s(settings);
  s.console = &console;
  s.errors = &errors;
  int largest = 0;
  for (const std::vector<int>& row : rows) {
    std::vector<double> stored{static_cast<double>(row.size())};
    for (int a : row) {
      stored.push_back(a);
      largest = std::max(largest, a);
    }
    s.table.rows.add_row(stored);
  }
  s.table.row_count = static_cast<int>(rows.size());
  s.table.attribute_count = largest + 1;
  return s;
}

// Seeded random transactions: each of attributes 0 .. attributes-1 is present with the given
// probability, or a tenth or a fortieth of it (chosen per attribute), so that both frequent
// attributes (answered from bitsets) and rare ones (answered from row lists) occur. The last
// attribute is present in the last row so the attribute count is fixed.
inline Rows random_rows(std::mt19937& rng, int rows, int attributes, double density) {
  std::vector<std::bernoulli_distribution> present;
  for (int a = 0; a < attributes; ++a) {
    const double scale = std::vector<double>{1.0, 0.1, 0.025}[rng() % 3];
    present.emplace_back(density * scale);
  }
  Rows out(rows);
  for (std::vector<int>& row : out) {
    for (int a = 0; a < attributes; ++a) {
      if (present[a](rng)) row.push_back(a);
    }
  }
  if (!out.empty() && (out.back().empty() || out.back().back() != attributes - 1)) {
    out.back().push_back(attributes - 1);
  }
  return out;
}

// Seeded transactions with strong co-occurrence: every row copies one of a few random
// prototypes and flips each attribute with the given probability, so that the search grows
// deep set pairs. The last attribute is present in the last row.
inline Rows clustered_rows(std::mt19937& rng, int rows, int attributes, int prototypes,
                           double flip) {
  std::bernoulli_distribution half(0.5);
  std::bernoulli_distribution flipped(flip);
  std::vector<std::vector<bool>> shapes(prototypes, std::vector<bool>(attributes));
  for (std::vector<bool>& shape : shapes) {
    for (int a = 0; a < attributes; ++a) shape[a] = half(rng);
  }
  Rows out(rows);
  for (std::vector<int>& row : out) {
    const std::vector<bool>& shape = shapes[rng() % prototypes];
    for (int a = 0; a < attributes; ++a) {
      if (shape[a] != flipped(rng)) row.push_back(a);
    }
  }
  if (!out.empty() && (out.back().empty() || out.back().back() != attributes - 1)) {
    out.back().push_back(attributes - 1);
  }
  return out;
}

// Random rows renumbered sparsely: attribute a becomes the a-th of ascending numbers with
// random gaps, some of them wide, so that most numbers are present in no row. The numbers
// given to attributes 0 .. attributes-1 go to numbers when it is not null.
inline Rows spread_numbers(std::mt19937& rng, const Rows& rows, int attributes, int widest_gap,
                           std::vector<int>* numbers = nullptr) {
  std::vector<int> number(attributes);
  int next = static_cast<int>(rng() % 3);
  for (int a = 0; a < attributes; ++a) {
    number[a] = next;
    next += 1 + (rng() % 4 == 0 ? static_cast<int>(rng() % widest_gap) : 0);
  }
  Rows out = rows;
  for (std::vector<int>& row : out) {
    for (int& a : row) a = number[a];
  }
  if (numbers != nullptr) *numbers = number;
  return out;
}

}  // namespace sift_support
