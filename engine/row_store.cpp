// Rows in one flat array.
#include "engine/row_store.h"

#include <algorithm>

namespace mining {

// Stores rows as one values array plus offsets, where neighbouring offsets bound a row. The
// leading 0 arrives with the first row, so n rows make n + 1 offsets. Both constructors count the
// values first to reserve once.
RowStore::RowStore(std::initializer_list<std::initializer_list<double>> rows) {
  std::size_t values = 0;
  for (const auto& row : rows) values += row.size();
  reserve(rows.size(), values);
  for (const auto& row : rows) add_row(std::span<const double>(row.begin(), row.size()));
}

RowStore::RowStore(const std::vector<std::vector<double>>& rows) {
  std::size_t values = 0;
  for (const auto& row : rows) values += row.size();
  reserve(rows.size(), values);
  for (const auto& row : rows) add_row(row);
}

void RowStore::add_row(std::span<const double> values) {
  if (offsets_.empty()) offsets_.push_back(0);
  // Values still in an open row would become the front of this row, as only its end is recorded.
  values_.insert(values_.end(), values.begin(), values.end());
  offsets_.push_back(values_.size());
}

std::span<double> RowStore::add_row(std::size_t length) {
  if (offsets_.empty()) offsets_.push_back(0);
  const std::size_t start = values_.size();
  // The explicit 0.0 is needed because UnsetAllocator leaves plainly resized elements unset.
  values_.resize(start + length, 0.0);
  offsets_.push_back(values_.size());
  return {values_.data() + start, length};
}

std::span<double> RowStore::add_rows(std::size_t rows, std::size_t length) {
  if (offsets_.empty()) offsets_.push_back(0);
  const std::size_t start = values_.size();
  values_.resize(start + rows * length);
  // Two rows of length 3 starting at 4 push 7 and 10.
  for (std::size_t r = 1; r <= rows; ++r) offsets_.push_back(start + r * length);
  return {values_.data() + start, rows * length};
}

void RowStore::reserve(std::size_t rows, std::size_t values) {
  values_.reserve(values);
  offsets_.reserve(rows + 1);
}

void RowStore::clear() {
  values_ = {};
  offsets_ = {};
}

void RowStore::shrink_to_fit() {
  values_.shrink_to_fit();
  offsets_.shrink_to_fit();
}

bool operator==(const RowStore& a, const RowStore& b) {
  const std::size_t rows = a.size();
  if (b.size() != rows) return false;
  if (rows == 0) return true;
  // Equal offsets ensure b holds enough values; stopping at the last offset ignores values in an
  // open row.
  return a.offsets_ == b.offsets_ &&
         std::equal(a.values_.begin(), a.values_.begin() + static_cast<std::ptrdiff_t>(a.offsets_.back()),
                    b.values_.begin());
}

}  // namespace mining
