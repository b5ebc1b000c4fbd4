// The rows of a table in one flat array of values, each row found through its offset: no
// allocation per row, and rows lie one after the other in memory as they were read.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace mining {

// The allocator of a vector whose resize leaves the new elements unset, for arrays that are
// written whole before they are read (and may be written by several threads): no pass that
// fills them with zeros first.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Rows of doubles, of any lengths. Rows are added whole (add_row), or value by value into an
// open row that close_row ends; size() counts the closed rows. rows[r] is row r as a span,
// writable through a store that is not const; iteration yields the rows in order.
class RowStore {
  template <typename Store, typename Row>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Row;

    Iterator() = default;
    Iterator(Store* store, std::size_t row) : store_(store), row_(row) {}
    Row operator*() const { return (*store_)[row_]; }
    Iterator& operator++() {
      ++row_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++row_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.row_ == b.row_; }

   private:
    Store* store_ = nullptr;
    std::size_t row_ = 0;
  };

 public:
  using value_type = std::span<const double>;
  using iterator = Iterator<RowStore, std::span<double>>;
  using const_iterator = Iterator<const RowStore, std::span<const double>>;

  RowStore() = default;
  // The rows given, in order (tables written out in code, and copies of nested vectors).
  RowStore(std::initializer_list<std::initializer_list<double>> rows);
  RowStore(const std::vector<std::vector<double>>& rows);

  std::size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
  bool empty() const { return size() == 0; }

  std::span<const double> operator[](std::size_t r) const {
    return {values_.data() + offsets_[r], offsets_[r + 1] - offsets_[r]};
  }
  std::span<double> operator[](std::size_t r) {
    return {values_.data() + offsets_[r], offsets_[r + 1] - offsets_[r]};
  }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }

  // Adds a row holding values.
  void add_row(std::span<const double> values);
  // Adds a row of length zeros and returns it, to be filled in place.
  std::span<double> add_row(std::size_t length);
  // Adds rows rows of length values each and returns their values, row after row: unset,
  // to be filled in place before they are read (by several threads, each its own rows).
  std::span<double> add_rows(std::size_t rows, std::size_t length);
  // Adds value at the end of the open row (a row is open from the last close_row on).
  void append(double value) { values_.push_back(value); }
  // The values appended to the open row so far, to be changed in place.
  std::span<double> open_row() {
    const std::size_t start = offsets_.empty() ? 0 : offsets_.back();
    return {values_.data() + start, values_.size() - start};
  }
  // Keeps the first length values of the open row and drops the rest.
  void shorten_open_row(std::size_t length) {
    values_.resize((offsets_.empty() ? 0 : offsets_.back()) + length);
  }
  // Ends the open row, which becomes the last row (an empty one when nothing was appended).
  void close_row() {
    if (offsets_.empty()) offsets_.push_back(0);
    offsets_.push_back(values_.size());
  }

  // The values of every row, row after row (the open row's values too).
  std::span<const double> values() const { return values_; }
  std::span<double> values() { return values_; }

  // Makes room for rows rows holding values values in all.
  void reserve(std::size_t rows, std::size_t values);
  // Removes every row and gives the memory back.
  void clear();
  // Gives back the room reserved beyond the rows held.
  void shrink_to_fit();

  // Same rows of same values (as doubles compare: 0.0 and -0.0 are equal).
  friend bool operator==(const RowStore& a, const RowStore& b);

 private:
  std::vector<double, UnsetAllocator<double>> values_;
  // Where each row starts in values_, and behind them where the last closed row ends; empty
  // while no row was added.
  std::vector<std::size_t> offsets_;
};

}  // namespace mining
