// The main report and the three single-column report files.
#pragma once

#include <iosfwd>
#include <string>

namespace mining {

struct MiSearch;
struct ResultRecord;

// Writes one main-report line of a result: its intervals and the seven measures.
void write_report_line(std::ostream& out, const ResultRecord& record);

// Writes the result list to the main report (named by main_report_name with the prefix, or
// output_file without one) and to recall.txt, mi.txt and opp_recall.txt in the working
// directory, replacing them. A file that cannot be created or written is named on the error
// stream and marks the run as failed; the other files are written all the same.
void write_reports(MiSearch& s, const std::string* prefix);

// Names a report file that could not be created or written on the error stream and marks
// the run as failed.
void report_write_failure(MiSearch& s, const std::string& file_name);

}  // namespace mining
