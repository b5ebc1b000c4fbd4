// Cluster evaluation: class labels of the documents, purity per cluster, average purity and
// precision, written to the merge report.
#include "pairmerge/cluster_evaluation.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "engine/null_stream.h"
#include "engine/report_file.h"
#include "engine/report_names.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// The table column whose largest value is the highest document number.
constexpr int kDocumentColumn = 1;
// Documents are numbered with 32-bit integers (the class file's numbering).
constexpr long long kLargestDocument = 2147483647;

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
  ClassLabel label_of(std::size_t rank) const { return classes_[rank]; }

 private:
  std::vector<ClassLabel> classes_;
};

// True when document d has a line in the class file and its label is not negative.
bool has_usable_label(const ClassLabels& classes, MemberNumber d) {
  return d >= 1 && static_cast<std::size_t>(d) <= classes.labels.size() &&
         classes.labels[static_cast<std::size_t>(d - 1)] >= 0;
}

// Why document d has no usable label.
std::string label_problem(const ClassLabels& classes, MemberNumber d) {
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
  const std::size_t count = classes.labels.size();
  if (d < 1) {
    return document + " has no class label in class file " + file +
           ": documents are numbered from 1";
  }
  if (static_cast<std::size_t>(d) > count) {
    if (count == 0) return document + " has no class label: class file " + file + " is empty";
    return document + " has no class label: class file " + file +
           " has labels for documents 1 to " + std::to_string(count);
  }
  return document + " has the negative class label " +
         std::to_string(classes.labels[static_cast<std::size_t>(d - 1)]) + " in class file " +
         file + " line " + std::to_string(d);
}

// The working data of one evaluation: the labels, the seen flags of the documents, the class
// counts of the current cluster and the totals of the reported clusters.
class Scoring {
 public:
  Scoring(double highest, ClassLabels classes)
      : highest_(highest), classes_(std::move(classes)), index_(classes_.labels) {
    class_counts_.assign(std::max<std::size_t>(index_.size(), 1), 0);
    majority_totals_.assign(class_counts_.size(), 0);
    minority_totals_.assign(class_counts_.size(), 0);
  }

  // Writes the "docs:" line of one cluster and adds it to the totals. At a document without
  // a usable label, stops right before writing it and returns the problem.
  std::optional<std::string> report_cluster(std::ostream& out, const MemberList& documents) {
    std::fill(class_counts_.begin(), class_counts_.end(), 0);
    out << "docs:";
    for (MemberNumber d : documents) {
      if (!has_usable_label(classes_, d)) return label_problem(classes_, d);
      const ClassLabel label = classes_.labels[static_cast<std::size_t>(d - 1)];
      out << d << "(" << label << "),";
      // Documents above D are never listed as missed, so they need not be kept.
      if (static_cast<double>(d) <= highest_) seen_.push_back(d);
      ++class_counts_[index_.rank_of(label)];
    }
    std::size_t majority = 0;  // the lowest class wins a tie
    for (std::size_t k = 1; k < class_counts_.size(); ++k) {
      if (class_counts_[k] > class_counts_[majority]) majority = k;
    }
    const long long t = class_counts_[majority];
    const auto size = static_cast<long long>(documents.size());
    const double purity = static_cast<double>(t) / static_cast<double>(size);
    purities_.push_back(purity);
    sizes_.push_back(size);
    majorities_.push_back(index_.label_of(majority));
    out << "purity:" << purity << "\n";
    majority_totals_[majority] += t;
    minority_totals_[majority] += size - t;
    return std::nullopt;
  }

  // Writes the missed documents 1..D as they are found, the purities, their average and the
  // precision. Stops at the first write that fails: a failed report is not written further.
  // summary, when given, receives the clusters' sizes and purities and the missed count.
  void report_summary(std::ostream& out, ClusterSummary* summary) {
    std::sort(seen_.begin(), seen_.end());
    seen_.erase(std::unique(seen_.begin(), seen_.end()), seen_.end());
    out << "missed doc:";
    long long missing = 0;
    std::size_t next_seen = 0;
    for (long long j = 1; static_cast<double>(j) <= highest_ && out; ++j) {
      while (next_seen < seen_.size() && seen_[next_seen] < j) ++next_seen;
      if (next_seen < seen_.size() && seen_[next_seen] == j) continue;
      out << j << " ";
      ++missing;
    }
    if (!out) return;
    out << "\n";
    out << "total missing:" << missing << "\n";
    if (summary != nullptr) {
      summary->evaluated = true;
      summary->sizes = sizes_;
      summary->purities = purities_;
      summary->missed = missing;
      summary->documents = highest_;
    }

    double purity_sum = 0.0;
    for (double purity : purities_) {
      out << purity << "\n";
      purity_sum += purity;
    }
    // With no reported cluster both quotients are 0/0, written as the stream writes it.
    const double average = purity_sum / static_cast<double>(purities_.size());
    out << "avg cluster purity:" << average << "\n";
    double majority_sum = 0.0;
    double minority_sum = 0.0;
    for (std::size_t k = 0; k < majority_totals_.size(); ++k) {
      majority_sum += static_cast<double>(majority_totals_[k]);
      minority_sum += static_cast<double>(minority_totals_[k]);
    }
    const double precision = majority_sum / (majority_sum + minority_sum);
    out << "precision: " << precision << "\n";
    if (summary != nullptr) {
      summary->majority_classes = majorities_;
      summary->average_purity = average;
      summary->precision = precision;
    }
  }

 private:
  double highest_;  // D
  ClassLabels classes_;
  ClassIndex index_;
  std::vector<MemberNumber> seen_;  // documents 1..D of the reported clusters, as met
  std::vector<int> class_counts_;           // per class rank, current cluster
  std::vector<double> purities_;            // per reported cluster, in report order
  std::vector<long long> sizes_;            // per reported cluster, in report order
  std::vector<ClassLabel> majorities_;      // per reported cluster, in report order
  std::vector<long long> majority_totals_;  // per class rank
  std::vector<long long> minority_totals_;  // per class rank
};

}  // namespace

ClassLabels read_class_labels(const std::string& file_name) {
  std::ifstream in(file_name);
  if (!in.is_open()) {
    ClassLabels result;
    result.file_name = file_name;
    result.state = ClassLabels::State::kCannotOpen;
    return result;
  }
  return parse_class_labels(in, file_name);
}

ClassLabels parse_class_labels(std::istream& in, const std::string& file_name) {
  ClassLabels result;
  result.file_name = file_name;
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

std::optional<std::string> write_merge_report(std::ostream& out,
                                              const std::vector<ResultCluster>& clusters,
                                              double highest, ClassLabels classes,
                                              ClusterSummary* summary) {
  Scoring scoring(highest, std::move(classes));
  for (const ResultCluster& cluster : clusters) {
    if (cluster.merged_away || cluster.y_members.size() < 2) continue;
    std::optional<std::string> stop = scoring.report_cluster(out, cluster.y_members);
    if (stop) {
      if (summary != nullptr) summary->stop = *stop;
      return stop;
    }
  }
  scoring.report_summary(out, summary);
  return std::nullopt;
}

namespace {

// The largest document number of the problem's table, or nothing when it is beyond the
// numbers documents take (said to the reporter: no merge report is written then).
std::optional<double> documents_to_score(const MergeProblem& problem,
                                         const mining::ErrorReporter& reporter,
                                         ClusterSummary* summary) {
  const double highest = highest_document(problem.table);
  if (highest > kLargestDocument) {
    std::ostringstream line;
    line << "cluster evaluation stopped: the largest value of column " << kDocumentColumn
         << " of " << problem.input_file << ", " << highest
         << ", is above the largest document number " << kLargestDocument
         << "; no merge report is written";
    if (summary != nullptr) summary->stop = line.str();
    reporter.fail(line.str());
    return std::nullopt;
  }
  return highest;
}

}  // namespace

void score_clusters(const std::vector<ResultCluster>& clusters, const MergeProblem& problem,
                    ClassLabels classes, const std::string* report_name,
                    const mining::ErrorReporter& reporter, ClusterSummary* summary) {
  const std::optional<double> highest = documents_to_score(problem, reporter, summary);
  if (!highest) return;
  std::optional<mining::ReportFile> report;
  mining::NullStream nowhere;
  if (report_name != nullptr) report.emplace(*report_name);
  const std::optional<std::string> stop = write_merge_report(
      report ? report->stream() : nowhere, clusters, *highest, std::move(classes), summary);
  if (stop) reporter.fail("cluster evaluation stopped: " + *stop);
  if (report && !report->commit()) {
    reporter.report_write_failure(*report_name);
    if (summary != nullptr && summary->evaluated) {
      summary->evaluated = false;
      summary->stop = "the merge report " + *report_name + " could not be written";
    }
  }
}

void score_clusters(const std::vector<ResultCluster>& clusters, const MergeProblem& problem,
                    const mining::ErrorReporter& reporter, ClusterSummary* summary) {
  const std::optional<double> found = documents_to_score(problem, reporter, summary);
  if (!found) return;
  const double highest = *found;
  const std::string report_name = mining::merge_report_name(problem.output_file);
  mining::ReportFile report(report_name);
  const std::string class_file = problem.class_file.empty()
                                     ? mining::class_file_name(problem.input_file)
                                     : problem.class_file;
  const std::optional<std::string> stop =
      write_merge_report(report.stream(), clusters, highest, read_class_labels(class_file),
                         summary);
  if (stop) reporter.fail("cluster evaluation stopped: " + *stop);
  // A report stopped at a document keeps what was written before it, and is put in place.
  if (!report.commit()) {
    reporter.report_write_failure(report_name);
    if (summary != nullptr && summary->evaluated) {
      summary->evaluated = false;
      summary->stop = "the merge report " + report_name + " could not be written";
    }
  }
}

}  // namespace pairmerge
