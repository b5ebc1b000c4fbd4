// Pairwise values kept by row, sparse or full.
#include "pairsift/pairwise_table.h"

#include <algorithm>
#include <utility>

namespace pairsift {

// Puts back the leading 0 that end_row() builds on, which a finish() into full rows takes away, so
// a table can be filled again after either form.
void PairwiseTable::reset(int left_count, int right_count) {
  left_count_ = left_count;
  right_count_ = right_count;
  full_ = false;
  offsets_.assign(1, 0);
  offsets_.reserve(static_cast<std::size_t>(left_count) + 1);
  columns_.clear();
  values_.clear();
}

void PairwiseTable::finish(PairwiseForm form) {
  const auto cells = static_cast<std::int64_t>(left_count_) * right_count_;
  const auto entries = static_cast<std::int64_t>(values_.size());
  // A full row costs 8 bytes a cell, a sparse one 12 bytes an entry.
  const bool sparse = form == PairwiseForm::kChosen
                          ? cells > kSmallCells && cells * 2 > entries * 3
                          : form == PairwiseForm::kSparse;
  // The arrays as filled already are the sorted rows. With 1,000,000 cells, kChosen stays sparse
  // up to 666,666 entries (2,000,000 > 1,999,998) and goes full from 666,667.
  if (sparse) return;
  std::vector<double> cells_of_rows(static_cast<std::size_t>(cells), 0.0);
  for (int x = 0; x < left_count_; ++x) {
    double* out = cells_of_rows.data() + static_cast<std::size_t>(x) * right_count_;
    for (std::size_t k = offsets_[x]; k < offsets_[x + 1]; ++k) out[columns_[k]] = values_[k];
  }
  values_ = std::move(cells_of_rows);
  // Swapping with an empty vector gives the memory back, which clear() would not. From here on
  // offsets_ is empty, so lookups must branch on full_ before touching it.
  std::vector<int>().swap(columns_);
  std::vector<std::size_t>().swap(offsets_);
  full_ = true;
}

// The first row sets the width: a shorter row reads as 0.0 past its end, and none may be longer. A
// NaN differs from 0.0, so it is kept.
PairwiseTable PairwiseTable::from_rows(const std::vector<std::vector<double>>& rows) {
  PairwiseTable table;
  table.reset(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (const std::vector<double>& row : rows) {
    for (int j = 0; j < static_cast<int>(row.size()); ++j) {
      if (row[j] != 0.0) table.add(j, row[j]);
    }
    table.end_row();
  }
  table.finish();
  return table;
}

// The result points into the table's own arrays, so it must not outlive them or a refill.
PairwiseRow PairwiseTable::row(int x) const {
  if (full_) {
    return {nullptr, values_.data() + static_cast<std::size_t>(x) * right_count_, right_count_};
  }
  const std::size_t first = offsets_[x];
  return {columns_.data() + first, values_.data() + first,
          static_cast<int>(offsets_[x + 1] - first)};
}

// Binary search, relying on ascending columns: in a row with columns 2, 5, 9, j = 6 lands on 9 and
// gives 0.0.
double PairwiseTable::sparse_value(int x, int j) const {
  const int* first = columns_.data() + offsets_[x];
  const int* last = columns_.data() + offsets_[x + 1];
  const int* at = std::lower_bound(first, last, j);
  return at != last && *at == j ? values_[static_cast<std::size_t>(at - columns_.data())] : 0.0;
}

bool PairwiseTable::same_values(const PairwiseTable& other) const {
  if (left_count_ != other.left_count_ || right_count_ != other.right_count_) return false;
  for (int x = 0; x < left_count_; ++x) {
    for (int j = 0; j < right_count_; ++j) {
      const double a = value(x, j);
      const double b = other.value(x, j);
      // Two NaNs count as the same value, though == denies it.
      if (!(a == b || (a != a && b != b))) return false;
    }
  }
  return true;
}

}  // namespace pairsift
