// Command line of pairmerge.
#include "pairmerge/arguments.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>
#include <utility>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "engine/output_collisions.h"
#include "engine/report_names.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/pair_search.h"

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

void write_help(std::ostream& out) {
  out << "pairmerge: pairs of attribute sets that carry much mutual information about each\n"
         "other, in a table of real values with an integer weight per row.\n"
         "\n"
         "Usage: pairmerge [options] input_file output_file merging_threshold\n"
         "                 number_of_result n right_attribute_1 ... right_attribute_n m\n"
         "                 [categorical ...]\n"
         "\n"
         "For every pair of a non-empty X set of left attributes and a non-empty Y set of\n"
         "right attributes, the values of the pair's attributes are coarsened into intervals\n"
         "until both sides carry about the same information; every cell of the coarsened pair\n"
         "is scored by its mutual information (in bits) and the best cells are kept as ranked,\n"
         "non-redundant results. The results are then grouped into clusters, which are rated\n"
         "against a class-label file.\n"
         "\n"
         "Arguments (a text that is not a number reads as 0):\n"
         "  input_file         the weighted table: row count, attribute count, then per row\n"
         "                     the values and the row's integer weight, separated by single\n"
         "                     blanks\n"
         "  output_file        the main report; other report names derive from it\n"
         "  merging_threshold  share of common members (0 to 1) at which two result\n"
         "                     clusters merge\n"
         "  number_of_result   how many results to keep, 1 or more\n"
         "  n                  how many right attributes follow, 0 or more\n"
         "  right_attribute_i  zero-based column numbers of the right (Y) attributes, in\n"
         "                     ascending order, each below the table's attribute count;\n"
         "                     every other column is a left (X) attribute\n"
         "  m                  the first m columns are categorical (never coarsened), 0 or\n"
         "                     more; numbers after m are not read\n"
         "\n"
         "Files written:\n"
         "  output_file                 one line per result, best first: each attribute's\n"
         "                              interval, then mi, p, entropy, ratio, recall,\n"
         "                              allconf, oppRecall\n"
         "  recall.txt, mi.txt, opp_recall.txt\n"
         "                              one measure per result and line, in the working\n"
         "                              folder\n"
         "  0-0<name of output_file>    the main report as it stood whenever the best result\n"
         "                              rose above a growing threshold, beside output_file\n"
         "  <output_file>merge.txt      the clusters with their classes and purity, the\n"
         "                              documents no cluster holds, and the precision\n"
         "The class labels come from the input's file name cut at its first \".\" followed\n"
         "by \".classes\" (data.txt gives data.classes), or from --classes.\n"
         "\n"
         "Options (before the arguments; \"--\" ends them):\n";
  mining::write_common_options_help(out);
  out << "  --classes=FILE    rate the clusters against this class-label file instead of\n"
         "                    the one named from input_file\n"
         "\n"
         "Example, in the source folder (the Iris table with the row number as attribute 1):\n"
         "  pairmerge --quiet --tsv=iris.tsv examples/iris_rowid.txt iris_out 0.5 20 1 1 0\n"
         "writes iris_out, 0-0iris_out, iris_outmerge.txt, iris.tsv, recall.txt, mi.txt\n"
         "and opp_recall.txt, rating the clusters against examples/iris_rowid.classes.\n";
}

void check_class_file_option(const std::string& file_name) {
  std::error_code ec;
  if (std::filesystem::is_directory(file_name, ec)) {
    throw mining::InputError("option --classes: " + file_name + " is a folder, not a file");
  }
  std::ifstream in(file_name);
  if (!in.is_open()) throw mining::InputError("option --classes: cannot open " + file_name);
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

mining::Collision output_collision(const std::vector<const char*>& positional,
                             const mining::RunOptions& run) {
  const std::string input = positional.size() > 1 ? positional[1] : "";
  const std::string output = positional.size() > 2 ? positional[2] : "";
  mining::RunFiles files = mining::common_run_files(input, output, run);
  if (!output.empty()) {
    // The search rewrites its report from the first left attribute, under its prefix.
    const std::string prefix = kSearchReportPrefix;
    files.outputs.push_back({"the search's report", mining::main_report_name(output, 0, &prefix)});
  }
  if (!run.classes_file.empty()) {
    files.inputs.push_back({"--classes", run.classes_file});
  } else if (!input.empty()) {
    files.inputs.push_back({"the class file", mining::class_file_name(input)});
  }
  return mining::find_collision(files);
}

}  // namespace pairmerge
