// Command line of pairsift.
#include "pairsift/arguments.h"

#include <algorithm>
#include <ostream>

#include "engine/c_conversions.h"
#include "engine/input_error.h"

namespace pairsift {

void write_usage(std::ostream& out) {
  out << "Input format: \n"
      << "input_file \n"
      << "output_file \n"
      << "Pruning_techninque_1 (0 disabled/1 enabled) \n"
      << "Pruning_techninque_2 (0 disabled/1 enabled) \n"
      << "Pruning_techninque_3 (0 disabled/1 enabled) \n"
      << "Pruning_techninque_4 (0 disabled/1 enabled) \n"
      << "l(for pruning technique 4) \nr(for pruning technique 4) \n"
      << "number_of_result \n"
      << "number_of_right_attributes \n"
      << "number_of_ttributes\n";
}

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  if (argc - 1 < kArgumentCount) {
    parsed.show_usage = true;
    return parsed;
  }
  mining::SiftSettings& settings = parsed.settings;
  settings.input_file = argv[1];
  settings.output_file = argv[2];
  for (int t = 0; t < 4; ++t) settings.pruning[t] = mining::c_atoi(argv[3 + t]) != 0;
  settings.l = mining::c_atoi(argv[7]);
  settings.r = mining::c_atoi(argv[8]);
  settings.number_of_result = mining::c_atoi(argv[9]);
  settings.left_count = mining::c_atoi(argv[10]);
  parsed.categorical_count = mining::c_atoi(argv[11]);

  if (settings.number_of_result < 1) {
    parsed.error = "argument 9 (number_of_result): must be at least 1, got " +
                   std::string(argv[9]);
  } else if (settings.left_count < 0) {
    parsed.error = "argument 10 (number_of_right_attributes): must not be negative, got " +
                   std::string(argv[10]);
  }
  return parsed;
}

void apply_categorical_count(mining::MiSearch& s, int m) {
  const int listed = std::min(m, s.table.attribute_count);
  mining::AttributePartition& p = s.attributes;
  p.categorical_attributes.clear();
  for (int i = 0; i < listed; ++i) p.categorical_attributes.push_back(i);
  p.categorical_count = static_cast<int>(p.categorical_attributes.size());
}

void check_left_count(const mining::MiSearch& s) {
  const int n = s.attributes.left_count;
  const int attributes = s.table.attribute_count;
  if (n > attributes) {
    throw mining::InputError(
        "argument 10 (number_of_right_attributes): " + std::to_string(n) +
        " left attributes, but " + s.input_file + " has only " + std::to_string(attributes) +
        " (attributes 0 to " + std::to_string(attributes - 1) + ")");
  }
}

}  // namespace pairsift
