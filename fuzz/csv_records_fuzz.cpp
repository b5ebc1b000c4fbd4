// Fuzz target: splitting delimited text into records. The first byte picks the separator and
// a reading block of 1 to 64 bytes; the records must be the same as read with the usual
// block, wherever the small blocks end, and so must an error.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/csv_records.h"
#include "engine/input_error.h"

namespace {

// Every field of every record (a record ends with an empty marker that no field can be), or
// the error line.
std::vector<std::string> split(const std::string& text, char separator, std::size_t block) {
  std::istringstream in(text);
  mining::CsvRecordReader reader(in, separator, "fuzz.csv", block);
  std::vector<std::string> out;
  std::vector<mining::CsvField> fields;
  try {
    while (reader.next(fields)) {
      if (fields.size() != reader.field_count()) __builtin_trap();
      for (const mining::CsvField& f : fields) {
        out.push_back(std::to_string(f.line) + (f.quoted ? "q:" : "u:") + std::string(f.text));
      }
      out.push_back("record at line " + std::to_string(reader.line()));
    }
  } catch (const mining::InputError& e) {
    out.push_back(std::string("error ") + e.what());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) != 0 ? '\t' : ',';
  const std::size_t block = 1 + ((data[0] >> 1) & 63);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (split(text, separator, block) !=
      split(text, separator, mining::CsvRecordReader::kBlockSize)) {
    __builtin_trap();
  }
  return 0;
}
