// The copy of standard error's lines that the HTML report shows.
#include "engine/stderr_lines.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Points std::cerr at a string buffer for the life of the test, and back after.
class CapturedStderr {
 public:
  CapturedStderr() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedStderr() { std::cerr.rdbuf(saved_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

}  // namespace

TEST(StderrLines, KeepsEveryLineAndPassesEverythingOn) {
  CapturedStderr stderr_text;
  {
    mining::StderrLines copy;
    std::cerr << "first line\n"
              << "second" << ' ' << 42 << "\n\nunfinished";
    std::ostream progress(copy.bypass());
    progress << "\rpairs 3 of 9" << std::flush;
    EXPECT_EQ(copy.lines(),
              (std::vector<std::string>{"first line", "second 42", "", "unfinished"}));
  }
  // Everything reached standard error in order; afterwards nothing more is kept.
  std::cerr << "after\n";
  EXPECT_EQ(stderr_text.text(), "first line\nsecond 42\n\nunfinished\rpairs 3 of 9after\n");
}

TEST(StderrLines, LinesFromSeveralThreadsStayWhole) {
  CapturedStderr stderr_text;
  mining::StderrLines copy;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) std::cerr << std::string(20, static_cast<char>('a' + t)) + "\n";
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> lines = copy.lines();
  ASSERT_EQ(lines.size(), 800u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line, std::string(20, line[0]));
  }
}

// The progress line is drawn by a thread of its own while the run writes error lines: both
// reach standard error whole, and only the error lines are kept (or nothing, when not
// keeping).
TEST(StderrLines, ProgressThroughTheBypassTakesTurnsWithErrorLines) {
  for (const bool keep : {true, false}) {
    CapturedStderr stderr_text;
    std::vector<std::string> kept;
    {
      mining::StderrLines copy(keep);
      std::thread drawer([&copy] {
        std::ostream progress(copy.bypass());
        const std::string line = "\r" + std::string(30, 'p');
        for (int i = 0; i < 300; ++i) progress.write(line.data(), 31).flush();
      });
      for (int i = 0; i < 300; ++i) std::cerr << std::string(30, 'e') + "\n";
      drawer.join();
      kept = copy.lines();
    }
    EXPECT_EQ(kept.size(), keep ? 300u : 0u);
    std::string text = stderr_text.text();
    std::size_t lines = 0;
    std::size_t redraws = 0;
    for (std::size_t at = 0; at < text.size(); at += 31) {
      const std::string piece = text.substr(at, 31);
      if (piece == std::string(30, 'e') + "\n") ++lines;
      if (piece == "\r" + std::string(30, 'p')) ++redraws;
    }
    EXPECT_EQ(lines, 300u);
    EXPECT_EQ(redraws, 300u);
  }
}
