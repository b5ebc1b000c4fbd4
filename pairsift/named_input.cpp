// The input of a run on named items.
#include "pairsift/named_input.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <system_error>

#include "engine/input_error.h"
#include "engine/memory_available.h"
#include "pairsift/basket_reader.h"
#include "pairsift/input_options.h"
#include "pairsift/onehot_reader.h"
#include "pairsift/sift_context.h"

namespace pairsift {

// Prepares and runs the reading of a named input. An optional left-item file is read first and its
// item count held against n, so a mismatch is refused before the input is opened. The reader of
// the chosen format then fills the context's table and returns the item names. Memory running out
// during the read is turned into an InputError like the other refusals.
void check_left_items(int left_count, const std::vector<LeftItem>& left,
                      const std::string& left_file) {
  const auto items = static_cast<long long>(left.size());
  if (left_count == items) return;
  throw mining::InputError("argument 10 (number_of_right_attributes): " +
                           std::to_string(left_count) + " left attributes, but --left " +
                           left_file + " names " + std::to_string(items) +
                           (items == 1 ? " left item" : " left items") + "; n must be " +
                           std::to_string(items));
}

std::vector<std::string> read_named_items(SiftContext& s, const InputOptions& input) {
  NamedReadSettings settings;
  settings.separator = input.separator;
  if (!input.left_file.empty()) {
    settings.left = read_left_items(input.left_file);
    settings.left_file = input.left_file;
    check_left_items(s.ids.left_count, settings.left, input.left_file);
  }
  *s.console << "Reading in file\n";
  std::ifstream in(s.input_file, std::ios::binary);
  // A directory opens as a stream but reads as an empty file; it is no input file either.
  std::error_code ignored;
  // With the error_code argument a failed directory query does not throw but answers false, so
  // only a stream that did not open or a real folder is refused here.
  if (!in.is_open() || std::filesystem::is_directory(s.input_file, ignored)) {
    throw mining::InputError("Input file cannot be opened ");
  }
  // Taken once the left items are already held and just before the rows are read, as the readers
  // check their rows against this figure.
  settings.available_bytes = mining::memory_available();
  try {
    if (input.format == InputFormat::onehot) {
      return parse_onehot(in, s.input_file, settings, s.table);
    }
    return parse_baskets(in, s.input_file, settings, s.table);
  } catch (const std::bad_alloc&) {
    // Give the rows back first, so that the message itself finds memory.
    const std::size_t rows = s.table.rows.size();
    // The row count had to be taken first, as this assignment empties the table.
    s.table = mining::Table{};
    throw mining::InputError(s.input_file + ": out of memory after reading " +
                             std::to_string(rows) + " rows");
  }
}

}  // namespace pairsift
