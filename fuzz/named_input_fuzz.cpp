// Fuzz target: the readers of named items, baskets and one-hot tables. The first byte picks
// the reader, the separator (comma, tab, semicolon or space), whether the first two names of
// a first read are given as left items, and a reading block of 1 to 8 bytes; the rest is the
// file. Every row must list ascending numbers below the attribute count, the names must be
// as many as the numbers, distinct and free of control characters, left items first; and the
// small blocks must give the same table and names as the usual block, or the same error.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/basket_reader.h"
#include "pairsift/item_numbering.h"
#include "pairsift/onehot_reader.h"

namespace {

struct Outcome {
  mining::Table table;
  std::vector<std::string> names;
  std::string error;
};

Outcome read(const std::string& text, bool onehot, const pairsift::NamedReadSettings& settings) {
  std::istringstream in(text);
  Outcome out;
  try {
    out.names = onehot ? pairsift::parse_onehot(in, "fuzz.csv", settings, out.table)
                       : pairsift::parse_baskets(in, "fuzz.basket", settings, out.table);
  } catch (const mining::InputError& e) {
    out.error = e.what();
  }
  return out;
}

void check(const Outcome& out, const std::vector<pairsift::LeftItem>& left) {
  if (!out.error.empty()) return;
  const mining::Table& t = out.table;
  const int items = static_cast<int>(out.names.size());
  if (t.attribute_count != (items > 0 ? items : 1)) __builtin_trap();
  if (t.row_count != static_cast<int>(t.rows.size())) __builtin_trap();
  for (const std::span<const double> row : t.rows) {
    if (row.empty() || row[0] != static_cast<double>(row.size() - 1)) __builtin_trap();
    for (std::size_t j = 1; j < row.size(); ++j) {
      if (row[j] < 0 || row[j] >= items) __builtin_trap();
      if (j > 1 && !(row[j - 1] < row[j])) __builtin_trap();
    }
  }
  const std::set<std::string> distinct(out.names.begin(), out.names.end());
  if (static_cast<int>(distinct.size()) != items) __builtin_trap();
  for (const std::string& name : out.names) {
    if (name.empty() || mining::first_control_character(name) >= 0) __builtin_trap();
    if (pairsift::trim_blanks(name).size() != name.size()) __builtin_trap();
  }
  for (std::size_t k = 0; k < left.size(); ++k) {
    if (out.names[k] != left[k].name) __builtin_trap();
  }
  for (std::size_t k = left.size() + 1; k < out.names.size(); ++k) {
    if (!(out.names[k - 1] < out.names[k])) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool onehot = (data[0] & 1) != 0;
  static constexpr char kSeparators[] = {',', '\t', ';', ' '};
  pairsift::NamedReadSettings settings;
  settings.separator = kSeparators[(data[0] >> 1) & 3];
  const bool with_left = (data[0] & 8) != 0;
  const std::size_t small_block = 1 + ((data[0] >> 4) & 7);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Outcome whole = read(text, onehot, settings);
  check(whole, settings.left);
  if (with_left && whole.error.empty() && !whole.names.empty()) {
    // The last names of the first read become the left items, in reverse order.
    for (std::size_t k = whole.names.size(); k > 0 && settings.left.size() < 2; --k) {
      settings.left.push_back({whole.names[k - 1], static_cast<long long>(settings.left.size() + 1)});
    }
    settings.left_file = "left.txt";
    whole = read(text, onehot, settings);
    if (!whole.error.empty()) __builtin_trap();  // every left item is held
    check(whole, settings.left);
  }
  settings.block_size = small_block;
  const Outcome small = read(text, onehot, settings);
  if (small.error != whole.error || small.names != whole.names ||
      small.table.rows != whole.table.rows ||
      small.table.attribute_count != whole.table.attribute_count) {
    __builtin_trap();
  }
  return 0;
}
