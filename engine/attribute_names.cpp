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
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      // The numbered form "<attribute>\t<name>": the number must be the line's attribute.
      const std::string where =
          "option --names: " + file_name + " line " + std::to_string(names.size() + 1) + ": ";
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
