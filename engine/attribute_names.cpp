// Reading the names file and naming attributes.
#include "engine/attribute_names.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/input_error.h"

namespace mining {

std::string AttributeNames::name(int a) const {
  if (a >= 0 && a < size() && !names_[a].empty()) return names_[a];
  return std::to_string(a);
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
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\t') != std::string::npos) {
      throw InputError("option --names: " + file_name + " line " +
                       std::to_string(names.size() + 1) + ": a name must not hold a tab");
    }
    names.push_back(std::move(line));
  }
  if (in.bad()) throw InputError("option --names: cannot read " + file_name);
  return AttributeNames(std::move(names));
}

}  // namespace mining
