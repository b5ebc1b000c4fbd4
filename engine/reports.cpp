// Writing the main report and the single-column files.
#include "engine/reports.h"

#include <bit>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/report_file.h"
#include "engine/report_names.h"
#include "engine/result_list.h"
#include "engine/stream_number.h"

namespace mining {

// Appends to text without clearing it, so a caller can build a whole report in one string.
// Whatever is printed here must also be visited by visit_shown_fields, or the cache would reuse a
// line whose text no longer matches its record.
void append_report_line(std::string& text, const ResultRecord& record) {
  const auto side = [&text](int size, const std::vector<int>& attrs,
                            const std::vector<double>& low, const std::vector<double>& high) {
    // Only the first size entries are read, so the three vectors need at least that many; longer
    // ones are fine.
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

namespace {

// The fields a report line shows: both sides (sizes, attributes, interval bounds) and the
// seven measures.
template <class Visit>
void visit_shown_fields(const ResultRecord& r, Visit visit) {
  // The sizes come first so that the flat list of fields is unambiguous: without them, one
  // attribute on the left and two on the right could give the same list as two and one. With those
  // sizes the list has 2 + 3 * 3 + 7 = 18 values.
  visit(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.x_size)));
  visit(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.y_size)));
  const auto side = [&visit](int size, const std::vector<int>& attrs,
                             const std::vector<double>& low, const std::vector<double>& high) {
    for (int k = 0; k < size; ++k) {
      visit(static_cast<std::uint64_t>(static_cast<std::uint32_t>(attrs[k])));
      // Bounds are compared by their bits, not as numbers: 0.0 and -0.0 count as different, and a
      // NaN matches another with the same bits, which == on doubles would refuse.
      visit(std::bit_cast<std::uint64_t>(low[k]));
      visit(std::bit_cast<std::uint64_t>(high[k]));
    }
  };
  side(r.x_size, r.x_attrs, r.x_low, r.x_high);
  side(r.y_size, r.y_attrs, r.y_low, r.y_high);
  for (double v : {r.mi, r.p, r.entropy, r.ratio, r.recall, r.allconf, r.opp_recall}) {
    visit(std::bit_cast<std::uint64_t>(v));
  }
}

// Depends on the order of the fields as well as their values. The multiplication wraps, as
// unsigned arithmetic may, and the shift carries high bits back into the low ones. Two lists may
// share a hash; append settles that by comparing the fields themselves.
std::uint64_t hash_of(const std::vector<std::uint64_t>& fields) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint64_t v : fields) {
    h ^= v;
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

}  // namespace

// Formats a record once and copies the stored text whenever the same shown fields come again. The
// four strings are appended to, just as write_reports does without a cache, so both ways give the
// same files.
void ReportLineCache::append(const ResultRecord& record, std::string& main_text,
                             std::string& recall_text, std::string& mi_text,
                             std::string& opp_recall_text) {
  // The member serves as a scratch buffer, cleared for each record so that its memory can be
  // reused.
  fields_.clear();
  visit_shown_fields(record, [this](std::uint64_t v) { fields_.push_back(v); });
  const std::uint64_t hash = hash_of(fields_);
  auto [first, last] = entries_.equal_range(hash);
  auto found = first;
  while (found != last && found->second.fields != fields_) ++found;
  if (found == last) {
    Entry entry;
    // Copied rather than moved, since the fields stay in the entry to tell it from others with the
    // same hash.
    entry.fields = fields_;
    append_report_line(entry.main_line, record);
    append_stream_number(entry.recall_line, record.recall);
    entry.recall_line += '\n';
    append_stream_number(entry.mi_line, record.mi);
    entry.mi_line += '\n';
    append_stream_number(entry.opp_recall_line, record.opp_recall);
    entry.opp_recall_line += '\n';
    found = entries_.emplace(hash, std::move(entry));
  }
  Entry& entry = found->second;
  // Set for new and found entries alike; without it the next forget_unused would drop a line that
  // was just written.
  entry.used = true;
  main_text += entry.main_line;
  recall_text += entry.recall_line;
  mi_text += entry.mi_line;
  opp_recall_text += entry.opp_recall_line;
}

// Keeps exactly the entries used since the previous call and clears their marks for the next
// round. A line in the first report but not the second survives the first call and is erased by
// the second, so the cache does not grow with every report.
void ReportLineCache::forget_unused() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.used) {
      // erase returns the next entry, so the iterator is advanced by hand only in the other
      // branch.
      it = entries_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

namespace {

// The folders of ReportFolder by output_file, each ending in "/", with the count of
// ReportFolder objects that give it (two runs of one output_file at once share the entry).
std::mutex report_folders_mutex;
std::map<std::string, std::pair<std::string, int>, std::less<>> report_folders;

// Where the single-column reports of output_file go, as a prefix of their names: empty for
// the working directory.
std::string single_column_folder(const std::string& output_file) {
  // The prefix is returned as a copy made under the lock, so it stays valid when a ReportFolder is
  // destroyed on another thread meanwhile.
  const std::lock_guard<std::mutex> lock(report_folders_mutex);
  if (report_folders.empty()) return {};
  const auto found = report_folders.find(output_file);
  return found == report_folders.end() ? std::string() : found->second.first;
}

}  // namespace

ReportFolder::ReportFolder(std::string output_file, const std::string& folder)
    : output_file_(std::move(output_file)) {
  const std::lock_guard<std::mutex> lock(report_folders_mutex);
  // A missing entry is created here with an empty prefix and a count of 0. When one exists, the
  // newest folder replaces its prefix for all who share it.
  auto& [prefix, count] = report_folders[output_file_];
  // "out" becomes "out/", while "out/" and the empty folder stay as they are; a slash added to the
  // empty one would point at the root folder.
  prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  ++count;
}

// The entry goes with the last object that shares it, so a ReportFolder must outlive the
// write_reports calls meant to use its folder.
ReportFolder::~ReportFolder() {
  const std::lock_guard<std::mutex> lock(report_folders_mutex);
  const auto found = report_folders.find(output_file_);
  if (found != report_folders.end() && --found->second.second == 0) {
    report_folders.erase(found);
  }
}

bool write_reports(const ResultList& list, const std::string& output_file, int start_index,
                   const std::string* prefix, const ErrorReporter& reporter,
                   ReportLineCache* cache) {
  // With output_file "out/r.txt", start_index 3 and prefix "a" this is "out/3-ar.txt". The prefix
  // does not reach the other three names, so a later call with the same folder replaces those
  // files.
  const std::string main_name = main_report_name(output_file, start_index, prefix);
  const std::string folder = single_column_folder(output_file);
  // Each file is written beside its name and renamed into place once complete.
  ReportFile main_report(main_name);
  ReportFile recall(folder + kRecallFile);
  ReportFile mi(folder + kMiFile);
  ReportFile opp_recall(folder + kOppRecallFile);

  // Each file's text is formatted whole and written at once; a report reaches its name
  // only whole (see ReportFile), so no line needs flushing on its own.
  std::string main_text;
  std::string recall_text;
  std::string mi_text;
  std::string opp_recall_text;
  // One pass fills all four texts, so row i of each single-column file belongs to line i of the
  // main report. An empty list gives four empty files.
  for (int i = 0; i < list.result_count; ++i) {
    const ResultRecord& record = list.results[i];
    if (cache != nullptr) {
      cache->append(record, main_text, recall_text, mi_text, opp_recall_text);
      continue;
    }
    append_report_line(main_text, record);
    append_stream_number(recall_text, record.recall);
    recall_text += '\n';
    append_stream_number(mi_text, record.mi);
    mi_text += '\n';
    append_stream_number(opp_recall_text, record.opp_recall);
    opp_recall_text += '\n';
  }
  // Called once per report, after the last record, so that the cache is left with just this
  // report's lines.
  if (cache != nullptr) cache->forget_unused();
  main_report.stream() << main_text;
  recall.stream() << recall_text;
  mi.stream() << mi_text;
  opp_recall.stream() << opp_recall_text;

  // A file that could not be created, written, closed or renamed keeps its previous version.
  bool all_written = true;
  // A failure is reported by name and does not stop the rest, so some files may be new while
  // another keeps its old content. A file that failed on opening also shows up here, as its commit
  // returns false.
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
