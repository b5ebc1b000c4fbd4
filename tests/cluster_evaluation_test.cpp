/*
 * Tests the merge report, which rates clusters of documents against known class labels. Results
 * are grouped into clusters, each document's label is looked up in a class file named after the
 * input, and purity, missed documents and precision go to outmerge.txt. Most tests call
 * score_clusters directly with hand-made clusters; one starts from raw results, and one compares
 * the missed-document list with a simple flag-based version. Files are found by relative path, so
 * the working directory has to be set before the report is written or read. Failures are checked
 * through the error stream, the run_failed flag and the summary.
 */
#include "pairmerge/cluster_evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pairmerge/merge_context.h"
#include "pairmerge/result_clustering.h"
#include "test_support.h"

using pairmerge::ClassLabels;
using pairmerge::MemberList;
using pairmerge::ResultCluster;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::WorkingDirectory;

namespace {

// A context reading input_file whose table has the given values in attribute 1 (the
// document column), and whose merge report is outmerge.txt.
pairmerge::MergeContext evaluation_search(const std::string& input_file,
                                          const std::vector<double>& document_column) {
  pairmerge::MergeContext s(input_file, "out", {1}, 10, "1");
  s.problem.table.attribute_count = 2;
  s.problem.table.row_count = static_cast<int>(document_column.size());
  for (double d : document_column) {
    // Column 0 is filler. The largest value in column 1 sets D, the highest document number the
    // missed list runs to.
    const double row[] = {0.0, d};
    s.problem.table.rows.add_row(row);
  }
  return s;
}

// The first member stays empty, since scoring in these tests depends on the documents and the
// merged flag alone.
ResultCluster cluster(MemberList documents, bool merged_away = false) {
  return {{}, std::move(documents), merged_away};
}

// Class file lines "k label" for documents 1, 2, ...
std::string class_lines(const std::vector<int>& labels) {
  // Documents are numbered from 1 while the vector starts at 0: {3, 3, 1} becomes the lines "1 3",
  // "2 3" and "3 1".
  std::string text;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    text += std::to_string(k + 1) + " " + std::to_string(labels[k]) + "\n";
  }
  return text;
}

// Documents 3, 7 and 9 have labels 1, 1 and 2, so the majority holds 2 of 3; documents 4 and 5
// share label 0. The average is (0.666667 + 1) / 2, and the precision (2 + 2) / 5 = 0.8. Each
// missed document is followed by a space, the last one too.
const std::string kExampleReport =
    "docs:3(1),7(1),9(2),purity:0.666667\n"
    "docs:4(0),5(0),purity:1\n"
    "missed doc:1 2 6 8 10 \n"
    "total missing:5\n"
    "0.666667\n"
    "1\n"
    "avg cluster purity:0.833333\n"
    "precision: 0.8\n";

}  // namespace

TEST(ClusterEvaluation, ExampleReportFromClusteredResults) {
  TempDir dir;
  // Declared after dir and so destroyed before it; keep this order, as it refers to a path inside
  // dir.
  WorkingDirectory cwd(dir.path());
  dir.write("data.classes", class_lines({3, 3, 1, 0, 0, 2, 1, 2, 2, 3}));
  pairmerge::MergeContext s = evaluation_search("data.txt", {2, 10, 4});
  // Result 3 joins result 0 by its X member; result 1 holds one document only.
  struct {
    // The lower Y bounds become document numbers by dropping the fraction: 3.2, 7.9 and 9.0 give
    // 3, 7 and 9. Result 3 adds 9 and 7 again, and the joined cluster lists each once.
    std::vector<double> x_low, y_low;
  } results[] = {{{10}, {3.2, 7.9, 9.0}}, {{20}, {6}}, {{30}, {4, 5.5}}, {{10}, {9, 7}}};
  s.problem.merging_threshold = 1.0;
  // Room for four results with one X and up to three Y members, the largest sizes in the table
  // above.
  s.sink.result_list.allocate(4, 1, 3);
  for (int i = 0; i < 4; ++i) {
    mining::ResultRecord& r = s.sink.result_list.results[i];
    r.x_size = static_cast<int>(results[i].x_low.size());
    r.y_size = static_cast<int>(results[i].y_low.size());
    std::copy(results[i].x_low.begin(), results[i].x_low.end(), r.x_low.begin());
    std::copy(results[i].y_low.begin(), results[i].y_low.end(), r.y_low.begin());
  }
  s.sink.result_list.result_count = 4;
  std::ostringstream errors;
  s.sink.errors = &errors;

  pairmerge::evaluate_clusters(s.problem, s.sink.result_list, s.sink.reporter());
  EXPECT_EQ(read_file("outmerge.txt"), kExampleReport);
  EXPECT_EQ(errors.str(), "");
  EXPECT_FALSE(s.sink.run_failed);
}

TEST(ClusterEvaluation, PurityIsTheShareOfTheMajorityClass) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  // Classes 2, 5, 5, 2 tie: purity 0.5 whichever class wins, and the precision adds the
  // majority count to the totals of one class only, so the report reads the same either way.
  // Labels far beyond the number of documents are counted all the same.
  dir.write("data.classes", "1 2\n2 5\n3 5\n4 2\n5 3000000000\n6 3000000000\n7 3\n");
  // D is 7 and the two clusters cover 1 to 7, so the missed line ends right after its colon.
  pairmerge::MergeContext s = evaluation_search("data.txt", {7});
  pairmerge::score_clusters({cluster({1, 2, 3, 4}), cluster({5, 6, 7})}, s.problem,
                            s.sink.reporter());
  // The majorities are 2 of 4 and 2 of 3, so the average is (0.5 + 0.666667) / 2 and the precision
  // (2 + 2) / 7 = 0.571429.
  EXPECT_EQ(read_file("outmerge.txt"),
            "docs:1(2),2(5),3(5),4(2),purity:0.5\n"
            "docs:5(3000000000),6(3000000000),7(3),purity:0.666667\n"
            "missed doc:\n"
            "total missing:0\n"
            "0.5\n"
            "0.666667\n"
            "avg cluster purity:0.583333\n"
            "precision: 0.571429\n");
}

TEST(ClusterEvaluation, ClassFileLinesKeepNumbersTheyDoNotGive) {
  TempDir dir;
  // Each line adds one label, placed by line and not by the number it begins with: "7" on the
  // first line fills the entry of document 1. A line that gives no label repeats the one before
  // it, so "6 2" followed by "7" yields 2 twice. A last line without a newline counts as well.
  const struct {
    const char* content;
    std::vector<long long> labels;
  } cases[] = {
      // Both numbers are 0 before the first line.
      {"7\n6 2\n7\n", {0, 2, 2}},
      {"\n1 4\n\n2 5", {0, 4, 4, 5}},
      // Without a first number the second is not read; a second that is not a number stays.
      {"1 4\nx 9\n3 x\n  4   6 trailing\n5 -3\n6\t8\r\n", {4, 4, 4, 6, -3, 8}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const ClassLabels labels = pairmerge::read_class_labels(dir.write("c.classes", c.content));
    EXPECT_EQ(labels.state, ClassLabels::State::kRead);
    EXPECT_EQ(labels.labels, c.labels) << c.content;
  }
  // A missing file and one that exists but cannot be read, here a directory, are separate states
  // because the error messages tell them apart.
  EXPECT_EQ(pairmerge::read_class_labels(dir.file("none.classes")).state,
            ClassLabels::State::kCannotOpen);
  EXPECT_EQ(pairmerge::read_class_labels(dir.path().string()).state,
            ClassLabels::State::kCannotRead);
}

TEST(ClusterEvaluation, CarriedOverLabelIsReported) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  // The third line has no label and takes over the 2 of the line before, so document 3 is reported
  // as 3(2) and the cluster is pure.
  dir.write("data.classes", "1 6\n2 2\n7\n");
  pairmerge::MergeContext s = evaluation_search("data.txt", {3});
  pairmerge::score_clusters({cluster({2, 3})}, s.problem, s.sink.reporter());
  EXPECT_EQ(read_file("outmerge.txt"),
            "docs:2(2),3(2),purity:1\nmissed doc:1 \ntotal missing:1\n1\n"
            "avg cluster purity:1\nprecision: 1\n");
}

TEST(ClusterEvaluation, ClassFileIsNamedFromTheFileNameOfTheInput) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "work");
  std::filesystem::create_directories(dir.path() / "data");
  dir.write("data.classes", class_lines({1, 1}));
  dir.write("my.classes", class_lines({2, 2}));
  dir.write("my.data.classes", class_lines({9, 9}));  // not the file sought
  dir.write("data/set.classes", class_lines({3, 3}));
  dir.write("work/.classes", class_lines({9, 9}));  // not the file sought
  // The name is cut at the first dot of the last path component, so my.data.txt leads to
  // my.classes. Cutting the whole path at its first dot would turn ../data/set.txt into .classes,
  // which is why a decoy of that name lies in work. Each candidate file has its own labels, so the
  // label printed shows which file was read.
  const struct {
    const char* cwd;
    const char* input;
    const char* docs;
  } cases[] = {
      {".", "data.txt", "docs:1(1),2(1),"},
      {".", "my.data.txt", "docs:1(2),2(2),"},
      {"work", "../data/set.txt", "docs:1(3),2(3),"},
  };
  for (const auto& c : cases) {
    WorkingDirectory cwd(dir.path() / c.cwd);
    pairmerge::MergeContext s = evaluation_search(c.input, {2});
    pairmerge::score_clusters({cluster({1, 2})}, s.problem, s.sink.reporter());
    // The first 15 characters hold both documents with their labels; the purity that follows is
    // not compared.
    EXPECT_EQ(read_file("outmerge.txt").substr(0, 15), c.docs) << c.input;
    EXPECT_FALSE(s.sink.run_failed);
  }
}

TEST(ClusterEvaluation, NoReportedClusterWritesNotANumber) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  // No class file at all: no document is looked up, so that is no error.
  pairmerge::MergeContext s = evaluation_search("data.txt", {3});
  std::ostringstream errors;
  s.sink.errors = &errors;
  // None of the three is reported: one has a single document, one was merged into another, one is
  // empty. Their documents therefore count as missed, and the averages over zero clusters come out
  // as -nan.
  pairmerge::score_clusters({cluster({2}), cluster({1, 3}, true), cluster({})}, s.problem,
                            s.sink.reporter());
  EXPECT_EQ(read_file("outmerge.txt"),
            "missed doc:1 2 3 \n"
            "total missing:3\n"
            "avg cluster purity:-nan\n"
            "precision: -nan\n");
  EXPECT_EQ(errors.str(), "");
  EXPECT_FALSE(s.sink.run_failed);
}

TEST(ClusterEvaluation, MissedDocumentsRunFromOneToTheHighestDocument) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  dir.write("data.classes", class_lines({0, 0, 0, 0, 0, 0}));
  const struct {
    int attribute_count;
    std::vector<double> document_column;
    const char* missed;
  } cases[] = {
      {2, {6, 2}, "missed doc:1 3 4 6 \ntotal missing:4\n"},
      {2, {0.25}, "missed doc:1 \ntotal missing:1\n"},  // D is at least 1
      {2, {3.5}, "missed doc:1 3 \ntotal missing:2\n"},   // nothing above D
      {1, {6}, "missed doc:1 \ntotal missing:1\n"},       // no document column: D = 1
      {2, {}, "missed doc:1 \ntotal missing:1\n"},
  };
  for (const auto& c : cases) {
    pairmerge::MergeContext s = evaluation_search("data.txt", c.document_column);
    // evaluation_search builds two columns, so the one-column case cuts the rows down to match the
    // count. Each row keeps its first value only.
    s.problem.table.attribute_count = c.attribute_count;
    if (c.attribute_count == 1) {
      mining::RowStore first_column;
      for (const std::span<const double> row : s.problem.table.rows) first_column.add_row(row.first(1));
      s.problem.table.rows = std::move(first_column);
    }
    // Documents 2 and 5 are reported; 5 lies above D in most cases and has no seen flag.
    pairmerge::score_clusters({cluster({2, 5})}, s.problem, s.sink.reporter());
    // Both documents are listed whatever D is; D limits just the missed list. For D = 6, documents
    // 1, 3, 4 and 6 remain.
    EXPECT_EQ(read_file("outmerge.txt"), std::string("docs:2(0),5(0),purity:1\n") + c.missed +
                                             "1\navg cluster purity:1\nprecision: 1\n");
  }
}

TEST(ClusterEvaluation, DocumentWithoutUsableLabelStopsTheReport) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  const std::string ten = class_lines({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  // Markers rather than file contents: the loop compares against them to leave the class file out
  // or to put a directory in its place.
  const std::string none = "<none>";
  const std::string directory = "<directory>";
  // The report is written as the clusters are scored, so it keeps what came before the failing
  // document. For {3, 0} that is "docs:3(1),", and for the second cluster {3, 11} the finished
  // first line as well. No totals follow.
  const struct {
    std::string class_file;
    std::vector<ResultCluster> clusters;
    std::string report;
    std::string error;
  } cases[] = {
      {ten, {cluster({3, 0})}, "docs:3(1),",
       "document 0 has no class label in class file data.classes: documents are numbered "
       "from 1"},
      {ten, {cluster({-4, 3})}, "docs:",
       "document -4 has no class label in class file data.classes: documents are numbered "
       "from 1"},
      {ten, {cluster({2, 3}), cluster({3, 11})}, "docs:2(1),3(1),purity:1\ndocs:3(1),",
       "document 11 has no class label: class file data.classes has labels for documents 1 "
       "to 10"},
      {"1 1\n2 1\n3 1\n4 -1\n", {cluster({1, 4, 2})}, "docs:1(1),",
       "document 4 has the negative class label -1 in class file data.classes line 4"},
      {none, {cluster({1, 2})}, "docs:",
       "document 1 has no class label: class file data.classes cannot be opened"},
      {"", {cluster({1, 2})}, "docs:",
       "document 1 has no class label: class file data.classes is empty"},
      {directory, {cluster({1, 2})}, "docs:",
       "document 1 has no class label: class file data.classes cannot be read"},
  };
  for (const auto& c : cases) {
    // The case before may have left a file or a directory under this name, and remove_all clears
    // either one.
    std::filesystem::remove_all("data.classes");
    if (c.class_file == directory) {
      std::filesystem::create_directory("data.classes");
    } else if (c.class_file != none) {
      dir.write("data.classes", c.class_file);
    }
    pairmerge::MergeContext s = evaluation_search("data.txt", {10});
    std::ostringstream errors;
    s.sink.errors = &errors;
    pairmerge::score_clusters(c.clusters, s.problem, s.sink.reporter());
    EXPECT_EQ(read_file("outmerge.txt"), c.report) << c.error;
    // The whole stream is compared, so one failure must give exactly one message.
    EXPECT_EQ(errors.str(), "cluster evaluation stopped: " + c.error + "\n");
    EXPECT_TRUE(s.sink.run_failed);
  }
}

TEST(ClusterEvaluation, NegativeLabelNoClusterLooksUpIsNoError) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  dir.write("data.classes", "1 1\n2 1\n3 -7\n");
  pairmerge::MergeContext s = evaluation_search("data.txt", {3});
  std::ostringstream errors;
  s.sink.errors = &errors;
  // Document 3 stands alone in its cluster, which is not reported, so its label -7 is not looked
  // up and the document simply counts as missed. In a reported cluster a negative label stops the
  // report.
  pairmerge::score_clusters({cluster({1, 2}), cluster({3})}, s.problem, s.sink.reporter());
  EXPECT_EQ(read_file("outmerge.txt"),
            "docs:1(1),2(1),purity:1\nmissed doc:3 \ntotal missing:1\n1\n"
            "avg cluster purity:1\nprecision: 1\n");
  EXPECT_EQ(errors.str(), "");
  EXPECT_FALSE(s.sink.run_failed);
}

TEST(ClusterEvaluation, UnwritableMergeReportIsNamed) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  pairmerge::MergeContext s = evaluation_search("data.txt", {3});
  // The report path is the output name with "merge.txt" appended. The directory does not exist, so
  // opening the file fails even though there are no clusters to write.
  s.problem.output_file = "missing_dir/out";
  std::ostringstream errors;
  s.sink.errors = &errors;
  pairmerge::score_clusters({}, s.problem, s.sink.reporter());
  EXPECT_EQ(errors.str(), "cannot write report file missing_dir/outmerge.txt\n");
  EXPECT_TRUE(s.sink.run_failed);
}

namespace {

// The plain way to list missed documents: one flag per document 1..D.
std::string missed_line_with_flags(const std::vector<ResultCluster>& clusters, double highest) {
  // One flag for each number from 0 to the whole part of highest; entry 0 stays unused.
  std::vector<char> seen(static_cast<std::size_t>(highest) + 1, 0);
  for (const ResultCluster& c : clusters) {
    // Same rule as in the report: merged clusters and those with fewer than two documents do not
    // count, so their documents stay missed.
    if (c.merged_away || c.y_members.size() < 2) continue;
    for (pairmerge::MemberNumber d : c.y_members) {
      // Numbers above highest have no flag, and writing one would run past the vector. Document
      // numbers must not be negative, since the cast would make them huge indexes.
      if (static_cast<double>(d) <= highest) seen[static_cast<std::size_t>(d)] = 1;
    }
  }
  std::string line = "missed doc:";
  int missing = 0;
  // A fractional limit needs no special case: with 3.5 the loop ends after 3.
  for (long long j = 1; static_cast<double>(j) <= highest; ++j) {
    if (!seen[static_cast<std::size_t>(j)]) {
      line += std::to_string(j) + " ";
      ++missing;
    }
  }
  return line + "\ntotal missing:" + std::to_string(missing) + "\n";
}

}  // namespace

TEST(ClusterEvaluation, StreamedMissedDocumentsMatchTheFlagList) {
  std::mt19937 rng(20261217);
  for (int trial = 0; trial < 200; ++trial) {
    const int labelled = 1 + static_cast<int>(rng() % 60);
    // Runs from 1 to 80.5, with a half added in about every second trial, so D is both whole and
    // fractional and lies above or below the labelled documents.
    const double highest = 1.0 + static_cast<double>(rng() % 80) + (rng() % 2 ? 0.5 : 0.0);
    pairmerge::ClassLabels classes;
    classes.file_name = "data.classes";
    for (int k = 0; k < labelled; ++k) classes.labels.push_back(static_cast<long long>(rng() % 3));
    std::vector<ResultCluster> clusters(rng() % 6);
    for (ResultCluster& c : clusters) {
      const std::size_t size = rng() % 5;
      for (std::size_t k = 0; k < size; ++k) {
        // Numbers stay within 1 to labelled, so each lookup finds a label and the report runs to
        // its end. Repeats inside a cluster and across clusters are possible, and so are numbers
        // above highest.
        c.y_members.push_back(1 + static_cast<pairmerge::MemberNumber>(rng() % labelled));
      }
      c.merged_away = rng() % 4 == 0;
    }
    std::ostringstream report;
    // A true result would mean that the report stopped early, leaving no missed list to compare.
    ASSERT_FALSE(pairmerge::write_merge_report(report, clusters, highest, classes));
    const std::string text = report.str();
    const std::size_t from = text.find("missed doc:");
    // The slice ends with the newline of the total line, as does the text built from the flags;
    // the purities behind it are left out.
    const std::size_t to = text.find('\n', text.find("total missing:")) + 1;
    EXPECT_EQ(text.substr(from, to - from), missed_line_with_flags(clusters, highest)) << trial;
  }
}

TEST(ClusterEvaluation, DocumentNumbersBeyond32BitsStopBeforeTheReport) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  dir.write("data.classes", class_lines({0, 0}));
  // The first value is 2147483647 + 1, the smallest whole number that must be refused.
  for (double highest : {2147483648.0, 1e15}) {
    SCOPED_TRACE(highest);
    pairmerge::MergeContext s = evaluation_search("data.txt", {highest, 2});
    std::ostringstream errors;
    s.sink.errors = &errors;
    pairmerge::score_clusters({cluster({1, 2})}, s.problem, s.sink.reporter());
    EXPECT_TRUE(s.sink.run_failed);
    // The limit is checked before the report file is opened, so not even an empty file appears.
    EXPECT_FALSE(std::filesystem::exists("outmerge.txt"));
    const std::string message = errors.str();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_NE(message.find("is above the largest document number 2147483647"),
              std::string::npos);
  }
}

TEST(ClusterEvaluation, SummaryHoldsWhatTheReportSays) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  dir.write("data.classes", class_lines({3, 3, 1, 0, 0, 2, 1, 2, 2, 3}));
  pairmerge::MergeContext s = evaluation_search("data.txt", {2, 10, 4});
  std::ostringstream errors;
  s.sink.errors = &errors;
  // As in the example report: clusters {3, 7, 9} and {4, 5}, documents 1 2 6 8 10 missed.
  pairmerge::ClusterSummary summary;
  // The single-document cluster {8} is left out of sizes and purities, and 8 counts among the five
  // missed documents.
  pairmerge::score_clusters({cluster({3, 7, 9}), cluster({8}), cluster({4, 5})}, s.problem,
                            s.sink.reporter(), &summary);
  EXPECT_EQ(read_file("outmerge.txt"), kExampleReport);
  EXPECT_TRUE(summary.evaluated);
  EXPECT_EQ(summary.sizes, (std::vector<long long>{3, 2}));
  EXPECT_EQ(summary.purities, (std::vector<double>{2.0 / 3.0, 1.0}));
  EXPECT_EQ(summary.missed, 5);
  // This is D, the largest value in the document column, not the three rows of the table.
  EXPECT_EQ(summary.documents, 10.0);
  EXPECT_EQ(summary.stop, "");

  // A report stopped at a document without a label: no evaluation, and why.
  std::filesystem::remove("data.classes");
  pairmerge::ClusterSummary stopped;
  pairmerge::score_clusters({cluster({1, 2})}, s.problem, s.sink.reporter(), &stopped);
  EXPECT_FALSE(stopped.evaluated);
  // The summary holds the bare reason; the "cluster evaluation stopped: " prefix belongs to the
  // error stream.
  EXPECT_EQ(stopped.stop,
            "document 1 has no class label: class file data.classes cannot be opened");

  // D beyond the document numbers: no report, no evaluation.
  pairmerge::MergeContext huge = evaluation_search("data.txt", {3e9});
  huge.sink.errors = &errors;
  pairmerge::ClusterSummary beyond;
  pairmerge::score_clusters({cluster({1, 2})}, huge.problem, huge.sink.reporter(), &beyond);
  EXPECT_FALSE(beyond.evaluated);
  EXPECT_NE(beyond.stop.find("no merge report is written"), std::string::npos);
}
