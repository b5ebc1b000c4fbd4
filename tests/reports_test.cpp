/*
 * Checks the text and the names of the report files, then two other ways of producing them:
 * through a writer thread and with a cache of formatted lines. Both are held against plain
 * write_reports calls on the same list, whose files serve as the expected result. Three of the
 * four files have fixed names relative to the current folder, so the tests that write move into
 * temporary folders first. Failures are seen through the context's sink, whose error stream a test
 * can replace and whose run_failed flag it can read.
 */
#include "engine/reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>
#include <sstream>

#include "engine/report_names.h"
#include "engine/thread_start.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/report_writer.h"
#include "test_support.h"

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::WorkingDirectory;

namespace {

// One X and one Y attribute, and a different value in each measure, so a dropped or swapped
// measure shows in the text. The Y interval has equal ends.
mining::ResultRecord example_record() {
  mining::ResultRecord r;
  r.allocate(1, 1);
  r.x_size = 1;
  r.y_size = 1;
  r.x_attrs[0] = 2;
  r.x_low[0] = 0.5;
  r.x_high[0] = 1.5;
  r.y_attrs[0] = 7;
  r.y_low[0] = 3;
  r.y_high[0] = 3;
  r.mi = 0.25;
  r.p = 0.1;
  r.entropy = 1.5;
  r.ratio = 1.0 / 6.0;
  r.recall = 0.8;
  r.allconf = 0.4;
  r.opp_recall = 0.75;
  return r;
}

// A stream that notes whether any thread but the one that made it wrote to it.
class ThreadCheckedStream : public std::ostream {
 public:
  ThreadCheckedStream() : std::ostream(&buffer_) {}
  std::string text() const { return buffer_.str(); }
  bool written_elsewhere() const { return buffer_.elsewhere; }

 private:
  struct Buffer : std::stringbuf {
    std::thread::id owner = std::this_thread::get_id();
    bool elsewhere = false;
    int_type overflow(int_type c) override {
      note();
      return std::stringbuf::overflow(c);
    }
    // Strings arrive here as blocks, so the thread check has to sit in this path as well as in
    // overflow.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
      note();
      return std::stringbuf::xsputn(text, count);
    }
    int sync() override {
      note();
      return 0;
    }
    void note() {
      if (std::this_thread::get_id() != owner) elsewhere = true;
    }
  };
  Buffer buffer_;
};

// The list has room for 5 results, so count may be 0 to 5. The records are equal at first; a test
// changes fields to tell them apart.
pairmerge::MergeContext search_with_results(const std::string& output_file, int count) {
  pairmerge::MergeContext s("in.txt", output_file, {1}, 5, "0");
  s.sink.result_list.allocate(5, 1, 1);
  for (int i = 0; i < count; ++i) s.sink.result_list.results[i].copy_from(example_record());
  s.sink.result_list.result_count = count;
  return s;
}

}  // namespace

TEST(Reports, LineFormatHasDoubleTabsAfterRecallAndAllconf) {
  std::ostringstream out;
  mining::write_report_line(out, example_record());
  EXPECT_EQ(out.str(),
            "2:[0.5, 1.5] \t7:[3, 3] \tmi:0.25\t p:0.1\t entropy:1.5\t ratio:0.166667\t "
            "recall:0.8\t\t allconf:0.4\t\t oppRecall:0.75\n");
}

TEST(Reports, FileNamesWithAndWithoutPrefix) {
  const std::string zero = "0";
  EXPECT_EQ(mining::main_report_name("out.txt", 0, nullptr), "out.txt");
  // The prefix goes before the last part of the path, not before the folder; a null pointer means
  // no prefix.
  EXPECT_EQ(mining::main_report_name("out.txt", 0, &zero), "0-0out.txt");
  EXPECT_EQ(mining::main_report_name("results/out.txt", 0, &zero), "results/0-0out.txt");
  EXPECT_EQ(mining::main_report_name("/tmp/a/out", 0, &zero), "/tmp/a/0-0out");
  EXPECT_EQ(mining::merge_report_name("run1"), "run1merge.txt");
  EXPECT_EQ(mining::class_file_name("data.txt"), "data.classes");
  // The name is cut at its first dot, not its last: my.data.txt gives my. Dots in the folder part
  // do not count, as in ../data/set.txt.
  EXPECT_EQ(mining::class_file_name("my.data.txt"), "my.classes");
  EXPECT_EQ(mining::class_file_name("../data/set.txt"), "../data/set.classes");
  EXPECT_EQ(mining::class_file_name("data"), "data.classes");
}

TEST(Reports, WritesAllFourFilesAndReplacesThem) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  std::filesystem::create_directory("results");
  pairmerge::MergeContext s = search_with_results("results/out.txt", 2);
  const std::string zero = "0";
  mining::write_reports(s.sink.result_list, s.problem.output_file, 0, &zero, s.sink.reporter());
  std::ostringstream line;
  mining::write_report_line(line, example_record());
  EXPECT_EQ(read_file("results/0-0out.txt"), line.str() + line.str());
  EXPECT_EQ(read_file("recall.txt"), "0.8\n0.8\n");
  EXPECT_EQ(read_file("mi.txt"), "0.25\n0.25\n");
  EXPECT_EQ(read_file("opp_recall.txt"), "0.75\n0.75\n");
  // An empty list must empty the files and not leave the old lines. Without a prefix the main
  // report has another name, so 0-0out.txt keeps its two lines.
  s.sink.result_list.result_count = 0;
  mining::write_reports(s.sink.result_list, s.problem.output_file, 0, nullptr, s.sink.reporter());
  EXPECT_EQ(read_file("results/out.txt"), "");
  EXPECT_EQ(read_file("mi.txt"), "");
  EXPECT_EQ(read_file("results/0-0out.txt"), line.str() + line.str());
  EXPECT_FALSE(s.sink.run_failed);
}

TEST(Reports, UnwritableFileIsNamedAndTheOthersAreWritten) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  std::filesystem::create_directory("mi.txt");  // a directory cannot be opened as a file
  pairmerge::MergeContext s = search_with_results("missing_dir/out.txt", 1);
  std::ostringstream errors;
  s.sink.errors = &errors;
  mining::write_reports(s.sink.result_list, s.problem.output_file, 0, nullptr, s.sink.reporter());
  EXPECT_TRUE(s.sink.run_failed);
  // The failure of the main report does not stop the call: mi.txt is tried too, and the messages
  // keep that order.
  EXPECT_EQ(errors.str(),
            "cannot write report file missing_dir/out.txt\ncannot write report file mi.txt\n");
  EXPECT_EQ(read_file("recall.txt"), "0.8\n");
  EXPECT_EQ(read_file("opp_recall.txt"), "0.75\n");
}

// Many rewrites in a row through the writer thread (or on the calling thread, when the
// system refuses the writer one): every one is written, the files end as the last list, and
// each failure is reported as on one thread, its line written by the thread that asked for
// the rewrites (the writer thread touches no stream).
TEST(Reports, WriterThreadEndsWithTheLastListAndReportsEveryFailure) {
  for (const bool refused : {false, true}) {
    for (const bool failing : {false, true}) {
      SCOPED_TRACE(std::string(failing ? "failing" : "writable") + (refused ? ", refused" : ""));
      // Held outside the writer's block, so thread starts stay refused for as long as the writer
      // lives.
      std::optional<mining::ThreadStartLimit> limit;
      if (refused) limit.emplace(0);
      TempDir dir;
      WorkingDirectory cwd(dir.path());
      pairmerge::MergeContext s =
          search_with_results(failing ? "missing_dir/out.txt" : "out.txt", 5);
      ThreadCheckedStream errors;
      s.sink.errors = &errors;
      const int rewrites = 300;
      std::size_t written_rewrites = 0;
      {
        pairmerge::ReportWriter writer(s.problem, s.sink.reporter(), true);
        for (int i = 0; i < rewrites; ++i) {
          // Runs through 1 to 5 results. The last pass, i = 299, leaves 5 results with mi 299 in
          // the first, so files left from an earlier rewrite would differ.
          s.sink.result_list.result_count = i % 5 + 1;
          s.sink.result_list.results[0].mi = i;
          writer.rewrite(s.sink.result_list, "0");
        }
        EXPECT_EQ(writer.threaded(), !refused);
        // finish() comes before the count and the error text are read, since rewrites may still be
        // waiting for the thread.
        writer.finish();
        written_rewrites = writer.written();
      }
      EXPECT_FALSE(errors.written_elsewhere());
      const std::string written = read_file("mi.txt");
      TempDir plain_dir;
      WorkingDirectory plain_cwd(plain_dir.path());
      std::ostringstream plain_errors;
      s.sink.errors = &plain_errors;
      // The expected files: the same list, written directly into a second folder under a name that
      // can be written in the failing case too.
      mining::write_reports(s.sink.result_list, "out.txt", 0, nullptr, s.sink.reporter());
      EXPECT_EQ(written, read_file("mi.txt"));
      EXPECT_EQ(written_rewrites, static_cast<std::size_t>(rewrites));
      if (failing) {
        std::string expected;
        for (int i = 0; i < rewrites; ++i) {
          expected += "cannot write report file missing_dir/0-0out.txt\n";
        }
        EXPECT_TRUE(errors.text() == expected) << errors.text().substr(0, 200);
      } else {
        EXPECT_EQ(errors.text(), "");
        EXPECT_EQ(read_file(dir.file("0-0out.txt")), read_file("out.txt"));
      }
    }
  }
}

// Lines taken from the cache are the lines formatted afresh, also when a result changes only
// in a bit the text shows (0 against -0) or moves to another rank.
TEST(Reports, CachedLinesMatchFreshOnesThroughChangingLists) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  std::filesystem::create_directory("cached");
  std::filesystem::create_directory("fresh");
  pairmerge::MergeContext s = search_with_results("out.txt", 5);
  mining::ResultList& list = s.sink.result_list;
  // One cache serves all steps, so lines kept from earlier lists are on offer when a later one is
  // written.
  mining::ReportLineCache cache;
  // The steps build on each other. Setting 0.0 and then -0.0 gives values that compare equal but
  // print differently, so a cache that compared with == would return the old line. Shrinking to 3
  // and growing to 5 brings results 3 and 4 back.
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] { list.results[2].mi = 0.125; },
      [&] { list.results[1].x_low[0] = 0.0; },
      [&] { list.results[1].x_low[0] = -0.0; },
      [&] { std::swap(list.results[0].mi, list.results[4].mi); },
      [&] { list.result_count = 3; },
      [&] { list.results[0].opp_recall = 1.0 / 3.0; },
      [&] { list.result_count = 5; },
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    steps[i]();
    {
      WorkingDirectory in("cached");
      EXPECT_TRUE(mining::write_reports(list, "out.txt", 0, nullptr, s.sink.reporter(), &cache));
    }
    {
      WorkingDirectory in("fresh");
      EXPECT_TRUE(mining::write_reports(list, "out.txt", 0, nullptr, s.sink.reporter()));
    }
    for (const char* name : {"out.txt", "recall.txt", "mi.txt", "opp_recall.txt"}) {
      EXPECT_EQ(read_file(std::string("cached/") + name), read_file(std::string("fresh/") + name))
          << name;
    }
  }
}
