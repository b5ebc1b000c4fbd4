// Evaluation of the result clusters against the class labels of the documents, written to
// the merge report.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "pairmerge/result_clustering.h"

namespace mining {
struct ErrorReporter;
}  // namespace mining

namespace pairmerge {

struct MergeProblem;

// A class label as read from the class file; values beyond the range of long long take its
// nearest end.
using ClassLabel = long long;

// The class file as read: the label of document k is labels[k-1], from line k.
struct ClassLabels {
  enum class State { kRead, kCannotOpen, kCannotRead };
  std::string file_name;
  State state = State::kRead;
  std::vector<ClassLabel> labels;  // empty unless state is kRead
};

// What an evaluation found, for the HTML report: per reported cluster its size (documents),
// purity and majority class (the lowest on a tie) in report order, the count of documents
// 1..D that no reported cluster holds, and D. evaluated is false while the evaluation has not run to its end (no merge report
// was written whole: a document without a usable label, a D too large, a failed write);
// stop then says why, when known.
struct ClusterSummary {
  bool evaluated = false;
  std::string stop;
  std::vector<long long> sizes;
  std::vector<double> purities;
  std::vector<ClassLabel> majority_classes;  // per reported cluster: its largest class
  long long missed = 0;
  double documents = 0.0;
  // The average purity and the precision, the values the merge report writes.
  double average_purity = 0.0;
  double precision = 0.0;
};

// Reads the class file line by line. Each line is scanned like "%d %d": the first number is
// skipped, the second is the label; a number a line does not give keeps its value from the
// previous line, and both are 0 before the first line. A file that cannot be opened, or
// fails while it is read, gives no labels and says which.
ClassLabels read_class_labels(const std::string& file_name);

// Reads class labels from in as read_class_labels does; file_name names them in messages.
ClassLabels parse_class_labels(std::istream& in, const std::string& file_name);

// Writes the merge report of the clusters to out for documents 1..highest_document (D) and
// the given labels, as score_clusters describes. Returns why it stopped when a document of
// a reported cluster has no usable label (the report then ends right before it), nothing
// otherwise. The missed documents are written as they are found; the seen ones are kept
// as a list of the reported clusters' documents. A write that fails ends the writing.
// summary, when given, receives what was found (evaluated only when the report ran to its
// end).
std::optional<std::string> write_merge_report(std::ostream& out,
                                              const std::vector<ResultCluster>& clusters,
                                              double highest_document, ClassLabels classes,
                                              ClusterSummary* summary = nullptr);

// Writes the merge report of the clusters: one "docs:" line per live cluster with two or more
// Y members (each document with its class, then the purity), the documents 1..D that no such
// cluster holds, the purities, their average and the precision. D is the largest value of
// attribute 1 of the table, at least 1.0 (1.0 for a table with fewer than two attributes).
// The class file is problem.class_file, or when that is empty the file named from
// input_file by class_file_name. A document without a usable label (below 1, beyond the class file, in a class file that cannot be read, or with a
// negative label) stops the report right before that document, with an error line naming
// the document and the class file; a report that cannot be written is named too. A D above
// 2147483647 (documents are numbered with 32-bit integers) stops the evaluation before the
// report is opened, with an error line naming the value, and no merge report is written.
// Each goes to the reporter, which marks the run as failed. The report is written beside
// its name and renamed into place (see ReportFile). summary, when given, receives what was
// found (see ClusterSummary).
void score_clusters(const std::vector<ResultCluster>& clusters, const MergeProblem& problem,
                    const mining::ErrorReporter& reporter, ClusterSummary* summary = nullptr);

// score_clusters with the class labels given rather than read from the class file: the merge
// report goes to report_name, or nowhere when that is null (the summary is found either way).
void score_clusters(const std::vector<ResultCluster>& clusters, const MergeProblem& problem,
                    ClassLabels classes, const std::string* report_name,
                    const mining::ErrorReporter& reporter, ClusterSummary* summary);

}  // namespace pairmerge
