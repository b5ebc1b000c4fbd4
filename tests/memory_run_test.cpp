// The library runs of both searches: a table held in memory reads as its file does, a stop
// asked for from another thread ends a threaded search with nothing written, and the
// single-column reports of a run with a report folder go into that folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/search_stop.h"
#include "pairmerge/memory_run.h"
#include "pairsift/memory_run.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

// A seeded table with a header: 22 columns of small whole numbers (a search of millions of
// pairs), and a text column.
std::string seeded_csv(int rows, int columns) {
  std::mt19937 random(5);
  std::ostringstream out;
  for (int c = 0; c < columns; ++c) out << "c" << c << ",";
  out << "colour\n";
  const char* colours[] = {"red", "green", "\"blue, dark\""};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) out << random() % 6 << ",";
    out << colours[random() % 3] << "\n";
  }
  return out.str();
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

pairmerge::MergeRequest merge_request(const std::string& text) {
  pairmerge::MergeRequest request;
  request.source.name = "data frame";
  request.source.in_memory = true;
  request.source.input.format = pairmerge::TableFormat::csv;
  request.source.text = text;
  request.right = {"c0"};
  request.results = "30";
  return request;
}

TEST(MemoryRun, TableInMemoryReadsAsItsFile) {
  TempDir dir;
  const std::string text = seeded_csv(80, 5);
  pairmerge::MergeRequest in_memory = merge_request(text);
  in_memory.threads = 3;
  pairmerge::MergeRequest from_file = merge_request("");
  from_file.source.in_memory = false;
  from_file.source.name = dir.write("table.csv", text);
  const pairmerge::MergeOutcome a = pairmerge::run_merge(in_memory, {});
  const pairmerge::MergeOutcome b = pairmerge::run_merge(from_file, {});
  EXPECT_GT(a.results.result_count, 0);
  EXPECT_EQ(a.tsv(), b.tsv());
  EXPECT_EQ(a.pairs_evaluated, 31 * 1);
  EXPECT_TRUE(names_in(dir.path()) == std::vector<std::string>{"table.csv"});
}

TEST(MemoryRun, StopFromAnotherThreadEndsTheSearchWithNothingWritten) {
  TempDir dir;
  for (const int threads : {1, 3}) {
    pairmerge::MergeRequest request = merge_request(seeded_csv(300, 22));
    request.threads = threads;
    mining::SearchStop stop;
    pairmerge::MergeSinks sinks;
    sinks.stop = &stop;
    std::thread stopper([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stop.request_stop();
    });
    const pairmerge::MergeOutcome outcome = pairmerge::run_merge(request, sinks);
    stopper.join();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_LT(static_cast<double>(outcome.pairs_evaluated), outcome.pairs_total);
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(MemoryRun, SiftStopFromAnotherThreadAndReportFolder) {
  TempDir dir;
  // Numbered transactions: every item of 0 .. 31 in about half the rows.
  std::mt19937 random(9);
  std::string text;
  for (int r = 0; r < 500; ++r) {
    for (int item = 0; item < 32; ++item) {
      if (random() % 2 == 0) text += std::to_string(item) + " ";
    }
    text += "\n";
  }
  pairsift::SiftRequest request;
  request.source.name = "baskets";
  request.source.in_memory = true;
  request.source.text = text;
  request.left_count = 2;
  request.pruning[1] = request.pruning[2] = request.pruning[3] = false;
  request.grow_all = true;  // every starting pair grows: a long search
  request.threads = 3;
  mining::SearchStop stop;
  pairsift::SiftSinks sinks;
  sinks.stop = &stop;
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
  });
  const pairsift::SiftOutcome stopped = pairsift::run_sift(request, sinks);
  stopper.join();
  EXPECT_TRUE(stopped.stopped);

  // A short run writes its reports, the single-column ones too, into the folder alone.
  request.grow_all = false;
  request.pruning[1] = request.pruning[2] = request.pruning[3] = true;
  request.report_folder = dir.path().string();
  const pairsift::SiftOutcome finished = pairsift::run_sift(request, {});
  EXPECT_FALSE(finished.stopped);
  EXPECT_FALSE(finished.failed);
  const std::vector<std::string> expected = {"mi.txt", "opp_recall.txt", "recall.txt",
                                             "results.txt", "results.txtmerge.txt"};
  EXPECT_EQ(names_in(dir.path()), expected);
  EXPECT_FALSE(std::filesystem::exists("results.txt"));
}

}  // namespace
