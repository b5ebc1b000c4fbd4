// Every rule for naming the files a run reads beside its input or writes.
#pragma once

#include <string>

namespace mining {

inline constexpr const char* kRecallFile = "recall.txt";
inline constexpr const char* kMiFile = "mi.txt";
inline constexpr const char* kOppRecallFile = "opp_recall.txt";

// The main report: output_file itself, or with a prefix "<start_left_index>-<prefix>" put in
// front of the file-name part of output_file (a directory part stays in front).
std::string main_report_name(const std::string& output_file, int start_left_index,
                             const std::string* prefix);

// The merge report of either program: output_file followed by "merge.txt".
std::string merge_report_name(const std::string& output_file);

// The class-label file beside input_file: the directory part kept, the file-name part cut
// at its first "." and followed by ".classes".
std::string class_file_name(const std::string& input_file);

}  // namespace mining
