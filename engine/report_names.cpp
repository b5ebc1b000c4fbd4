// Names of the report files and of the class-label file.
#include "engine/report_names.h"

namespace mining {

namespace {

// Length of the directory part, including its last "/"; 0 when there is none.
std::size_t directory_length(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string main_report_name(const std::string& output_file, int start_left_index,
                             const std::string* prefix) {
  if (prefix == nullptr) return output_file;
  const std::size_t dir = directory_length(output_file);
  return output_file.substr(0, dir) + std::to_string(start_left_index) + "-" + *prefix +
         output_file.substr(dir);
}

std::string merge_report_name(const std::string& output_file) {
  return output_file + "merge.txt";
}

std::string class_file_name(const std::string& input_file) {
  const std::size_t dir = directory_length(input_file);
  const std::size_t dot = input_file.find('.', dir);
  const std::string stem = dot == std::string::npos ? input_file : input_file.substr(0, dot);
  return stem + ".classes";
}

}  // namespace mining
