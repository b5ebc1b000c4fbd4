// The places a run writes to, checked before its input is read: the folder of the output
// file and the working directory (where the single-column reports go).
#pragma once

#include <string>

namespace mining {

// Returns an empty string when output_file can be written as a report (its name is not empty
// and not a folder, and its folder exists and can be written) and the working directory can
// be written; otherwise one error line naming the argument or the folder.
std::string check_output_places(const std::string& output_file);

// Returns an empty string when the report file of an option (as "--tsv") can be written: its
// name is not a folder and its folder exists and can be written; otherwise one error line
// naming the option and the folder.
std::string check_option_report_place(const std::string& option, const std::string& file);

}  // namespace mining
