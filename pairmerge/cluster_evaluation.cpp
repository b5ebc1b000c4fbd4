// Cluster evaluation: class labels of the documents, purity per cluster, average purity and
// precision, written to the merge report.
#include "pairmerge/cluster_evaluation.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "engine/mi_search.h"
#include "engine/report_names.h"
#include "engine/reports.h"

namespace pairmerge {

namespace {

// The table column whose largest value is the highest document number.
constexpr int kDocumentColumn = 1;

// Scans one integer like "%d" from text: white space skipped, optional sign, digits. On
// success stores it, moves text past it and returns true.
bool scan_integer(const char*& text, ClassLabel& value) {
  char* end = nullptr;
  const ClassLabel scanned = std::strtoll(text, &end, 10);
  if (end == text) return false;
  value = scanned;
  text = end;
  return true;
}

// D: the largest value of the document column, but at least 1.0.
double highest_document(const mining::Table& table) {
  double highest = 1.0;
  if (table.attribute_count <= kDocumentColumn) return highest;
  for (int r = 0; r < table.row_count; ++r) {
    const double value = table.rows[r][kDocumentColumn];
    if (value > highest) highest = value;
  }
  return highest;
}

// The classes that documents carry, ascending; a class is counted by its rank here, which
// keeps the counts as long as the class file, whatever the label values.
class ClassIndex {
 public:
  explicit ClassIndex(const std::vector<ClassLabel>& labels) {
    for (ClassLabel label : labels) {
      if (label >= 0) classes_.push_back(label);
    }
    std::sort(classes_.begin(), classes_.end());
    classes_.erase(std::unique(classes_.begin(), classes_.end()), classes_.end());
  }
  std::size_t size() const { return classes_.size(); }
  std::size_t rank_of(ClassLabel label) const {
    return static_cast<std::size_t>(
        std::lower_bound(classes_.begin(), classes_.end(), label) - classes_.begin());
  }

 private:
  std::vector<ClassLabel> classes_;
};

// Why document d has no usable label, or nothing when it has one.
std::optional<std::string> label_problem(const ClassLabels& classes, MemberNumber d) {
  const std::string document = "document " + std::to_string(d);
  const std::string& file = classes.file_name;
  switch (classes.state) {
    case ClassLabels::State::kCannotOpen:
      return document + " has no class label: class file " + file + " cannot be opened";
    case ClassLabels::State::kCannotRead:
      return document + " has no class label: class file " + file + " cannot be read";
    case ClassLabels::State::kRead:
      break;
  }
  const auto count = static_cast<MemberNumber>(classes.labels.size());
  if (d < 1) {
    return document + " has no class label in class file " + file +
           ": documents are numbered from 1";
  }
  if (d > count) {
    if (count == 0) return document + " has no class label: class file " + file + " is empty";
    return document + " has no class label: class file " + file + " has labels for documents 1 to " +
           std::to_string(count);
  }
  const ClassLabel label = classes.labels[static_cast<std::size_t>(d - 1)];
  if (label < 0) {
    return document + " has the negative class label " + std::to_string(label) +
           " in class file " + file + " line " + std::to_string(d);
  }
  return std::nullopt;
}

// Running totals of the reported clusters.
struct Tally {
  std::vector<double> purities;
  std::vector<int> majority_totals;  // per class rank
  std::vector<int> minority_totals;  // per class rank
};

// Writes the "docs:" line of one cluster and adds it to the tally. On a document without a
// usable label, stops right before writing it and returns the problem.
std::optional<std::string> report_cluster(std::ostream& out, const MemberList& documents,
                                          const ClassLabels& classes, const ClassIndex& index,
                                          std::vector<char>& seen, double highest,
                                          std::vector<int>& class_counts, Tally& tally) {
  std::fill(class_counts.begin(), class_counts.end(), 0);
  out << "docs:";
  for (MemberNumber d : documents) {
    if (std::optional<std::string> problem = label_problem(classes, d)) return problem;
    const ClassLabel label = classes.labels[static_cast<std::size_t>(d - 1)];
    out << d << "(" << label << "),";
    // d lies within the class file here; documents above D have no seen flag.
    if (static_cast<double>(d) <= highest) seen[static_cast<std::size_t>(d)] = 1;
    ++class_counts[index.rank_of(label)];
  }
  std::size_t majority = 0;  // the lowest class wins a tie
  for (std::size_t k = 1; k < class_counts.size(); ++k) {
    if (class_counts[k] > class_counts[majority]) majority = k;
  }
  const int t = class_counts[majority];
  const auto s = static_cast<int>(documents.size());
  const double purity = static_cast<double>(t) / static_cast<double>(s);
  tally.purities.push_back(purity);
  out << "purity:" << purity << "\n";
  tally.majority_totals[majority] += t;
  tally.minority_totals[majority] += s - t;
  return std::nullopt;
}

// Writes the missed documents 1..D, the purities, their average and the precision.
void report_summary(std::ostream& out, const std::vector<char>& seen, double highest,
                    const Tally& tally) {
  out << "missed doc:";
  long long missing = 0;
  for (long long j = 1;
       static_cast<double>(j) <= highest && j < std::numeric_limits<long long>::max(); ++j) {
    const bool was_seen = static_cast<std::size_t>(j) < seen.size() && seen[j] != 0;
    if (!was_seen) {
      out << j << " ";
      ++missing;
    }
  }
  out << "\n";
  out << "total missing:" << missing << "\n";

  double purity_sum = 0.0;
  for (double purity : tally.purities) {
    out << purity << "\n";
    purity_sum += purity;
  }
  // With no reported cluster both quotients are 0/0 and are written as the stream writes it.
  out << "avg cluster purity:" << purity_sum / static_cast<double>(tally.purities.size())
      << "\n";
  double majority_sum = 0.0;
  double minority_sum = 0.0;
  for (std::size_t k = 0; k < tally.majority_totals.size(); ++k) {
    majority_sum += static_cast<double>(tally.majority_totals[k]);
    minority_sum += static_cast<double>(tally.minority_totals[k]);
  }
  out << "precision: " << majority_sum / (majority_sum + minority_sum) << "\n";
}

}  // namespace

ClassLabels read_class_labels(const std::string& file_name) {
  ClassLabels result;
  result.file_name = file_name;
  std::ifstream in(file_name);
  if (!in.is_open()) {
    result.state = ClassLabels::State::kCannotOpen;
    return result;
  }
  ClassLabel first = 0;
  ClassLabel second = 0;
  std::string line;
  while (std::getline(in, line)) {
    const char* text = line.c_str();
    if (scan_integer(text, first)) scan_integer(text, second);
    result.labels.push_back(second);
  }
  if (in.bad()) {
    result.state = ClassLabels::State::kCannotRead;
    result.labels.clear();
  }
  return result;
}

void score_clusters(const std::vector<ResultCluster>& clusters, mining::MiSearch& s) {
  const double highest = highest_document(s.table);
  const ClassLabels classes = read_class_labels(mining::class_file_name(s.input_file));
  const ClassIndex index(classes.labels);

  std::vector<int> class_counts(std::max<std::size_t>(index.size(), 1), 0);
  Tally tally;
  tally.majority_totals.assign(class_counts.size(), 0);
  tally.minority_totals.assign(class_counts.size(), 0);
  // Seen flags for documents 0..D; only documents with a label can be seen, so the flags
  // stop at the last labelled document when D lies beyond it.
  const std::size_t flag_top = highest >= static_cast<double>(classes.labels.size())
                                   ? classes.labels.size()
                                   : static_cast<std::size_t>(highest);
  std::vector<char> seen(flag_top + 1, 0);

  const std::string report_name = mining::merge_report_name(s.output_file);
  std::ofstream report(report_name, std::ios::out | std::ios::trunc);
  std::optional<std::string> problem;
  for (const ResultCluster& cluster : clusters) {
    if (cluster.merged_away || cluster.y_members.size() < 2) continue;
    problem = report_cluster(report, cluster.y_members, classes, index, seen, highest,
                             class_counts, tally);
    if (problem) break;
  }
  if (problem) {
    *s.errors << "cluster evaluation stopped: " << *problem << "\n";
    s.errors->flush();
    s.run_failed = true;
  } else {
    report_summary(report, seen, highest, tally);
  }

  if (report.is_open()) report.close();
  if (report.fail()) mining::report_write_failure(s, report_name);
}

}  // namespace pairmerge
