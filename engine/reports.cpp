// Writing the main report and the single-column files.
#include "engine/reports.h"

#include <ostream>
#include <string>
#include <vector>

#include "engine/report_file.h"
#include "engine/report_names.h"
#include "engine/result_list.h"
#include "engine/stream_number.h"

namespace mining {

void append_report_line(std::string& text, const ResultRecord& record) {
  const auto side = [&text](int size, const std::vector<int>& attrs,
                            const std::vector<double>& low, const std::vector<double>& high) {
    for (int k = 0; k < size; ++k) {
      text += std::to_string(attrs[k]);
      text += ":[";
      append_stream_number(text, low[k]);
      text += ", ";
      append_stream_number(text, high[k]);
      text += "] \t";
    }
  };
  side(record.x_size, record.x_attrs, record.x_low, record.x_high);
  side(record.y_size, record.y_attrs, record.y_low, record.y_high);
  text += "mi:";
  append_stream_number(text, record.mi);
  text += "\t p:";
  append_stream_number(text, record.p);
  text += "\t entropy:";
  append_stream_number(text, record.entropy);
  text += "\t ratio:";
  append_stream_number(text, record.ratio);
  text += "\t recall:";
  append_stream_number(text, record.recall);
  text += "\t\t allconf:";
  append_stream_number(text, record.allconf);
  text += "\t\t oppRecall:";
  append_stream_number(text, record.opp_recall);
  text += "\n";
}

void write_report_line(std::ostream& out, const ResultRecord& record) {
  std::string text;
  append_report_line(text, record);
  out << text;
}

bool write_reports(const ResultList& list, const std::string& output_file, int start_index,
                   const std::string* prefix, const ErrorReporter& reporter) {
  const std::string main_name = main_report_name(output_file, start_index, prefix);
  // Each file is written beside its name and renamed into place once complete.
  ReportFile main_report(main_name);
  ReportFile recall(kRecallFile);
  ReportFile mi(kMiFile);
  ReportFile opp_recall(kOppRecallFile);

  // Each file's text is formatted whole and written at once; a report reaches its name
  // only whole (see ReportFile), so no line needs flushing on its own.
  std::string main_text;
  std::string recall_text;
  std::string mi_text;
  std::string opp_recall_text;
  for (int i = 0; i < list.result_count; ++i) {
    const ResultRecord& record = list.results[i];
    append_report_line(main_text, record);
    append_stream_number(recall_text, record.recall);
    recall_text += '\n';
    append_stream_number(mi_text, record.mi);
    mi_text += '\n';
    append_stream_number(opp_recall_text, record.opp_recall);
    opp_recall_text += '\n';
  }
  main_report.stream() << main_text;
  recall.stream() << recall_text;
  mi.stream() << mi_text;
  opp_recall.stream() << opp_recall_text;

  // A file that could not be created, written, closed or renamed keeps its previous version.
  bool all_written = true;
  const auto finish = [&reporter, &all_written](ReportFile& file) {
    if (file.commit()) return;
    reporter.report_write_failure(file.name());
    all_written = false;
  };
  finish(main_report);
  finish(recall);
  finish(mi);
  finish(opp_recall);
  return all_written;
}

}  // namespace mining
