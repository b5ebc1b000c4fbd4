// Writing the main report and the single-column files.
#include "engine/reports.h"

#include <fstream>
#include <ostream>

#include "engine/report_names.h"
#include "engine/result_list.h"

namespace mining {

void write_report_line(std::ostream& out, const ResultRecord& record) {
  for (int k = 0; k < record.x_size; ++k) {
    out << record.x_attrs[k] << ":[" << record.x_low[k] << ", " << record.x_high[k] << "] \t";
  }
  for (int k = 0; k < record.y_size; ++k) {
    out << record.y_attrs[k] << ":[" << record.y_low[k] << ", " << record.y_high[k] << "] \t";
  }
  out << "mi:" << record.mi;
  out << "\t p:" << record.p;
  out << "\t entropy:" << record.entropy;
  out << "\t ratio:" << record.ratio;
  out << "\t recall:" << record.recall << "\t";
  out << "\t allconf:" << record.allconf << "\t";
  out << "\t oppRecall:" << record.opp_recall << "\n";
}

void write_reports(const ResultList& list, const std::string& output_file, int start_index,
                   const std::string* prefix, const ErrorReporter& reporter) {
  const std::string main_name = main_report_name(output_file, start_index, prefix);
  std::ofstream main_report(main_name, std::ios::out | std::ios::trunc);
  std::ofstream recall(kRecallFile, std::ios::out | std::ios::trunc);
  std::ofstream mi(kMiFile, std::ios::out | std::ios::trunc);
  std::ofstream opp_recall(kOppRecallFile, std::ios::out | std::ios::trunc);

  for (int i = 0; i < list.result_count; ++i) {
    const ResultRecord& record = list.results[i];
    write_report_line(main_report, record);
    recall << record.recall << "\n" << std::flush;
    mi << record.mi << "\n" << std::flush;
    opp_recall << record.opp_recall << "\n" << std::flush;
  }

  // A stream that failed to open, or failed on a write or on closing, has lost its content.
  const auto finish = [&reporter](std::ofstream& file, const std::string& name) {
    if (file.is_open()) file.close();
    if (file.fail()) reporter.report_write_failure(name);
  };
  finish(main_report, main_name);
  finish(recall, kRecallFile);
  finish(mi, kMiFile);
  finish(opp_recall, kOppRecallFile);
}

}  // namespace mining
