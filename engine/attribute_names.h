// Attribute names read from a names file, one per line: line k names attribute k-1.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mining {

// The names of a run's attributes; an attribute without a name goes by its number. An
// attribute read from texts also keeps the text behind each of its codes.
class AttributeNames {
 public:
  AttributeNames() = default;
  explicit AttributeNames(std::vector<std::string> names) : names_(std::move(names)) {}
  // categories[a]: the texts of attribute a by code (text k is coded k), empty for an
  // attribute of numbers.
  AttributeNames(std::vector<std::string> names, std::vector<std::vector<std::string>> categories)
      : names_(std::move(names)), categories_(std::move(categories)) {}

  // The name of attribute a: its line of the names file when that line is not empty, the
  // decimal number a otherwise.
  std::string name(int a) const;
  // How many lines the names file had.
  int size() const { return static_cast<int>(names_.size()); }
  // The text that value codes for attribute a, or null when a has no texts or value is no
  // code of one.
  const std::string* category(int a, double value) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> categories_;
};

// Reads a names file: one name per line, a carriage return before a line end dropped. A
// line may also give its attribute's number first: line k as "k-1", a tab, then the name.
// Throws InputError naming the file when it cannot be opened or read, and naming the line
// when a numbered line has another number or a name holds a tab (it would break the
// tab-separated table).
AttributeNames read_attribute_names(const std::string& file_name);

}  // namespace mining
