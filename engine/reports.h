// The main report and the three single-column report files.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/error_reporter.h"

namespace mining {

struct ResultList;
struct ResultRecord;

// Writes one main-report line of a result: its intervals and the seven measures.
void write_report_line(std::ostream& out, const ResultRecord& record);
// The same line appended to text.
void append_report_line(std::string& text, const ResultRecord& record);

// The report lines of results already formatted, kept from one rewrite of the reports to
// the next: formatting the numbers is most of a rewrite's work, and most results stay as
// they were between rewrites. A line is reused only for a result equal to its own in every
// field the lines show, bit for bit.
class ReportLineCache {
 public:
  // Appends the result's main-report line and its recall, mi and opp_recall lines.
  void append(const ResultRecord& record, std::string& main_text, std::string& recall_text,
              std::string& mi_text, std::string& opp_recall_text);
  // Forgets the lines no result asked for since the previous call.
  void forget_unused();

 private:
  struct Entry {
    std::vector<std::uint64_t> fields;  // what the lines show, as bits
    std::string main_line;
    std::string recall_line;
    std::string mi_line;
    std::string opp_recall_line;
    bool used = true;
  };
  std::unordered_multimap<std::uint64_t, Entry> entries_;
  std::vector<std::uint64_t> fields_;  // the fields of the result at hand
};

// Writes the list to the main report (named by main_report_name from output_file, the start
// index and the prefix, or output_file without a prefix) and to recall.txt, mi.txt and
// opp_recall.txt in the working directory, each replaced whole (see ReportFile). A file that
// cannot be created, written or put in place goes to the reporter, which marks the run as
// failed, and keeps its previous version; the other files are written all the same. Returns
// true when every file was put in place. With a cache, lines of results seen before are taken
// from it (the files are the same either way).
bool write_reports(const ResultList& list, const std::string& output_file, int start_index,
                   const std::string* prefix, const ErrorReporter& reporter,
                   ReportLineCache* cache = nullptr);

// A folder for the single-column reports of the run whose output_file it is given with:
// while it exists, write_reports puts recall.txt, mi.txt and opp_recall.txt of that
// output_file into the folder instead of the working directory (a library run that keeps
// every report of its own in one place, beside others that run at the same time).
class ReportFolder {
 public:
  ReportFolder(std::string output_file, const std::string& folder);
  ~ReportFolder();
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;

 private:
  std::string output_file_;
};

}  // namespace mining
