// Writing the main report and the single-column files.
#include "engine/reports.h"

#include <ostream>

#include "engine/report_file.h"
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
  // Each file is written beside its name and renamed into place once complete.
  ReportFile main_report(main_name);
  ReportFile recall(kRecallFile);
  ReportFile mi(kMiFile);
  ReportFile opp_recall(kOppRecallFile);

  for (int i = 0; i < list.result_count; ++i) {
    const ResultRecord& record = list.results[i];
    write_report_line(main_report.stream(), record);
    recall.stream() << record.recall << "\n" << std::flush;
    mi.stream() << record.mi << "\n" << std::flush;
    opp_recall.stream() << record.opp_recall << "\n" << std::flush;
  }

  // A file that could not be created, written, closed or renamed keeps its previous version.
  const auto finish = [&reporter](ReportFile& file) {
    if (!file.commit()) reporter.report_write_failure(file.name());
  };
  finish(main_report);
  finish(recall);
  finish(mi);
  finish(opp_recall);
}

}  // namespace mining
