// Command line of pairmerge.
#include "pairmerge/arguments.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

void write_usage(std::ostream& out) {
  out << "Input format: \n"
      << "input_file \n"
      << "output_file \n"
      << "Merging threshold \n"
      << "number_of_result \n"
      << "number_of_right_attributes \n"
      << "right_attribute_1, ..... , right_attribute_n \n"
      << "number_of_categorical_attributes\n"
      << "categorical_attribute_1, ...., categorical_attribute_m \n";
}

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  const int given = argc - 1;
  if (given < 6) {
    parsed.show_usage = true;
    return parsed;
  }
  Arguments& a = parsed.arguments;
  a.input_file = argv[1];
  a.output_file = argv[2];
  a.merging_threshold_text = argv[3];
  a.number_of_result = mining::c_atoi(argv[4]);
  const int n = mining::c_atoi(argv[5]);
  if (n < 0) {
    parsed.error = "argument 5 (number_of_right_attributes): must not be negative, got " +
                   std::string(argv[5]);
    return parsed;
  }
  if (given - 6 < n) {  // 6 + n could overflow
    parsed.show_usage = true;
    return parsed;
  }
  for (int i = 0; i < n; ++i) a.right_attributes.push_back(mining::c_atoi(argv[6 + i]));
  const int m = mining::c_atoi(argv[6 + n]);
  if (m < 0) {
    parsed.error = "argument " + std::to_string(6 + n) +
                   " (number_of_categorical_attributes): must not be negative, got " +
                   std::string(argv[6 + n]);
    return parsed;
  }
  if (a.number_of_result < 1) {
    parsed.error = "argument 4 (number_of_result): must be at least 1, got " +
                   std::string(argv[4]);
    return parsed;
  }
  a.categorical_count = m;
  return parsed;
}

void set_categorical_attributes(MergeProblem& problem, int m) {
  const int listed = std::min(m, problem.table.attribute_count);
  std::vector<int> categorical;
  for (int i = 0; i < listed; ++i) categorical.push_back(i);
  problem.attributes.categorical_count = listed;
  problem.attributes.categorical_attributes = std::move(categorical);
}

void check_right_attributes(const MergeProblem& problem) {
  const std::vector<int>& right = problem.attributes.right_attributes;
  for (std::size_t i = 0; i < right.size(); ++i) {
    if (right[i] < 0 || right[i] >= problem.table.attribute_count) {
      throw mining::InputError(
          "argument " + std::to_string(6 + i) + " (right attribute): " + std::to_string(right[i]) +
          " is not an attribute of " + problem.input_file + ", which has attributes 0 to " +
          std::to_string(problem.table.attribute_count - 1));
    }
  }
}

}  // namespace pairmerge
