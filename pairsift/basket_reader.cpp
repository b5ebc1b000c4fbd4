// Reader of baskets.
#include "pairsift/basket_reader.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/csv_records.h"
#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/memory_need.h"

namespace pairsift {

namespace {

using mining::InputError;

// What a name costs besides its bytes: its string and its slots in the index.
constexpr std::int64_t kBytesPerName = 80;

// A hash of a name, eight bytes at a step (names are short, and looked up once per item).
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL * (name.size() + 1);
  const char* p = name.data();
  std::size_t left = name.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, left);
    h = (h ^ word) * 0x94D049BB133111EBULL;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

// The names met so far, each coded by the order in which it first came: an open-addressing
// index over their hashes, held at most half full.
class NameCodes {
 public:
  NameCodes() : slots_(kFirstSlots) {}

  // The code of name, or -1 when it has none yet.
  int find(std::string_view name) const {
    const std::uint64_t hash = name_hash(name);
    for (std::size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[s];
      if (slot.code < 0) return -1;
      if (slot.hash == hash && names_[static_cast<std::size_t>(slot.code)] == name) {
        return slot.code;
      }
    }
  }

  // Codes a name that has no code yet.
  int add(std::string_view name) {
    if (2 * (names_.size() + 1) > slots_.size()) grow();
    const int code = static_cast<int>(names_.size());
    names_.emplace_back(name);
    place({name_hash(name), code});
    bytes_ += static_cast<std::int64_t>(name.size()) + kBytesPerName;
    return code;
  }

  int size() const { return static_cast<int>(names_.size()); }
  std::int64_t bytes() const { return bytes_; }

  // Every name by its code; each is held by the row that brought it. Leaves no names.
  CodedNames take_coded() {
    CodedNames coded;
    coded.held.assign(names_.size(), true);
    coded.names = std::move(names_);
    names_.clear();
    slots_.assign(kFirstSlots, Slot{});
    return coded;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    int code = -1;  // -1: empty
  };
  static constexpr std::size_t kFirstSlots = 256;

  void place(const Slot& entry) {
    std::size_t s = entry.hash & (slots_.size() - 1);
    while (slots_[s].code >= 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = entry;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.code >= 0) place(slot);
    }
  }

  std::vector<std::string> names_;
  std::vector<Slot> slots_;
  std::int64_t bytes_ = 0;
};

}  // namespace

std::vector<std::string> parse_baskets(std::istream& in, const std::string& file,
                                       const NamedReadSettings& settings, mining::Table& t) {
  t = mining::Table{};
  long long rows_read = 0;
  try {
    mining::CsvRecordReader reader(in, settings.separator, file, settings.block_size);
    reader.allow_blanks_around_quotes();
    NameCodes codes;
    CodedRows rows;
    // Per code, the last row that listed it: a name given twice in a row is listed once.
    std::vector<long long> last_row;
    std::vector<int> row_codes;
    std::vector<mining::CsvField> fields;
    while (reader.next(fields)) {
      const long long r = rows.rows();
      if (r == INT_MAX) {
        throw InputError(file + ": more than " + std::to_string(INT_MAX) + " rows");
      }
      // What the rows take is checked whenever they have doubled.
      if (((r + 1) & r) == 0) {
        check_rows_read(file, r + 1, rows.listed(), codes.bytes(), settings.available_bytes);
      }
      row_codes.clear();
      for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::string_view name = trim_blanks(fields[f].text);
        if (name.empty()) continue;
        int code = codes.find(name);
        if (code < 0) {
          const int control = mining::first_control_character(name);
          if (control >= 0) {
            throw InputError(file + ": line " + std::to_string(fields[f].line) + ", column " +
                             std::to_string(f + 1) +
                             ": an item name must not hold the control character " +
                             mining::control_character_name(control));
          }
          if (codes.size() >= kMostItems) {
            throw InputError(file + ": line " + std::to_string(fields[f].line) +
                             ": more than " + std::to_string(kMostItems) + " items");
          }
          code = codes.add(name);
          last_row.push_back(-1);
        }
        long long& last = last_row[static_cast<std::size_t>(code)];
        if (last == r) continue;
        last = r;
        row_codes.push_back(code);
      }
      rows.add(row_codes);
      rows_read = rows.rows();
    }
    last_row = {};
    return number_read_items(codes.take_coded(), rows, settings.left,
                             {file, settings.left_file, false}, t);
  } catch (const std::bad_alloc&) {
    // What the reading held is given back by now, so the message itself finds memory.
    t = mining::Table{};
    throw InputError(file + ": out of memory after reading " + std::to_string(rows_read) +
                     " rows");
  }
}

}  // namespace pairsift
