// The main report and the three single-column report files.
#pragma once

#include <iosfwd>
#include <string>

#include "engine/error_reporter.h"

namespace mining {

struct ResultList;
struct ResultRecord;

// Writes one main-report line of a result: its intervals and the seven measures.
void write_report_line(std::ostream& out, const ResultRecord& record);
// The same line appended to text.
void append_report_line(std::string& text, const ResultRecord& record);

// Writes the list to the main report (named by main_report_name from output_file, the start
// index and the prefix, or output_file without a prefix) and to recall.txt, mi.txt and
// opp_recall.txt in the working directory, each replaced whole (see ReportFile). A file that
// cannot be created, written or put in place goes to the reporter, which marks the run as
// failed, and keeps its previous version; the other files are written all the same. Returns
// true when every file was put in place.
bool write_reports(const ResultList& list, const std::string& output_file, int start_index,
                   const std::string* prefix, const ErrorReporter& reporter);

}  // namespace mining
