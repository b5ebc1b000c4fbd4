// Reading the names file and naming attributes.
#include "engine/attribute_names.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/input_error.h"
#include "engine/line_reading.h"

namespace mining {

namespace {

// How a names-file error shows a control character: as every error line does, and a NUL or
// an escape (what a names file holds by mistake more often than other codes) by name too.
std::string names_control_character(unsigned char c) {
  std::string text = control_character_name(c);
  if (c == 0) text += " (NUL)";
  if (c == 0x1b) text += " (escape)";
  return text;
}

}  // namespace

std::string AttributeNames::name(int a) const {
  if (a >= 0 && a < size() && !names_[a].empty()) return names_[a];
  return std::to_string(a);
}

const std::string* AttributeNames::category(int a, double value) const {
  if (a < 0 || a >= static_cast<int>(categories_.size())) return nullptr;
  const std::vector<std::string>& texts = categories_[a];
  // Codes are whole numbers; the comparison also turns away NaN.
  if (!(value >= 0.0 && value < static_cast<double>(texts.size()))) return nullptr;
  const auto code = static_cast<std::size_t>(value);
  return static_cast<double>(code) == value ? &texts[code] : nullptr;
}

AttributeNames read_attribute_names(const std::string& file_name) {
  std::error_code ec;
  if (std::filesystem::is_directory(file_name, ec)) {
    throw InputError("option --names: " + file_name + " is a folder, not a file");
  }
  std::ifstream in(file_name, std::ios::binary);
  if (!in.is_open()) throw InputError("option --names: cannot open " + file_name);
  std::vector<std::string> names;
  std::string line;
  skip_byte_order_mark(in);
  while (read_line(in, line)) {
    const std::string where =
        "option --names: " + file_name + " line " + std::to_string(names.size() + 1) + ": ";
    // A name reaches tables and pages as it stands: a control character there (a carriage
    // return, a NUL, an escape) would break a row or fool a terminal.
    for (const char c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7f) {
        throw InputError(where + "a name must not hold the control character " +
                         names_control_character(u));
      }
    }
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      // The numbered form "<attribute>\t<name>": the number must be the line's attribute.
      if (line.compare(0, tab, std::to_string(names.size())) != 0) {
        throw InputError(where + "a name with a tab must be \"" + std::to_string(names.size()) +
                         "<tab><name>\"");
      }
      line.erase(0, tab + 1);
      if (line.find('\t') != std::string::npos) {
        throw InputError(where + "a name must not hold a tab");
      }
    }
    names.push_back(std::move(line));
  }
  if (in.bad()) throw InputError("option --names: cannot read " + file_name);
  return AttributeNames(std::move(names));
}

}  // namespace mining
