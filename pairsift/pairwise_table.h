// The pairwise values of the present left attributes with the present right ones, kept for
// the pairs that share a row only: a pair that shares none has the value 0.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pairsift {

// How a finished table keeps its values: the cheaper way (kChosen), or, for tests, always
// as sorted rows or always as full rows.
enum class PairwiseForm { kChosen, kSparse, kFull };

// One row of the table: the values of left attribute x in ascending column order, with their
// columns (column j is right attribute id left_ids + j). A full row lists every column and
// has no column array (columns == nullptr: entry k is column k).
struct PairwiseRow {
  const int* columns = nullptr;
  const double* values = nullptr;
  int size = 0;

  int column(int k) const { return columns == nullptr ? k : columns[k]; }
};

// Filled row after row in ascending order of x (add, then end_row), then finish(). Stored
// either as sorted rows (offsets, columns, values) or, when that takes no less room or the
// table is small, as full rows of right_count values each; which one changes no value.
class PairwiseTable {
 public:
  // Tables of at most this many cells are kept as full rows: a lookup is then one load.
  static constexpr std::int64_t kSmallCells = std::int64_t{1} << 18;

  void reset(int left_count, int right_count);
  // Room for this many entries in all, so that filling copies nothing; room not filled is
  // never touched.
  void reserve(std::size_t entries) {
    columns_.reserve(entries);
    values_.reserve(entries);
  }
  // Adds the value of column j to the row being filled; columns ascend within a row.
  void add(int j, double value) {
    columns_.push_back(j);
    values_.push_back(value);
  }
  void end_row() { offsets_.push_back(columns_.size()); }
  // Ends the filling; every row must have been ended.
  void finish(PairwiseForm form = PairwiseForm::kChosen);

  // A table of the given full rows (the values that are not 0.0 kept), finished.
  static PairwiseTable from_rows(const std::vector<std::vector<double>>& rows);

  int left_count() const { return left_count_; }
  int right_count() const { return right_count_; }
  bool full() const { return full_; }
  // Entries held: the pairs that share a row, or every cell of a full table.
  std::size_t entries() const { return values_.size(); }

  // The value of left attribute x with right column j: 0.0 for a pair not kept.
  double value(int x, int j) const {
    if (full_) return values_[static_cast<std::size_t>(x) * right_count_ + j];
    return sparse_value(x, j);
  }
  PairwiseRow row(int x) const;

  // The same value for every pair, whichever way each table keeps its rows.
  bool same_values(const PairwiseTable& other) const;

 private:
  double sparse_value(int x, int j) const;

  int left_count_ = 0;
  int right_count_ = 0;
  bool full_ = false;
  std::vector<std::size_t> offsets_{0};  // row x holds entries offsets_[x] .. offsets_[x+1]-1
  std::vector<int> columns_;
  std::vector<double> values_;
};

}  // namespace pairsift
