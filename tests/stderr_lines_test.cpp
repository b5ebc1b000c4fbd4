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
// reach standard error whole, every error line starts on a line of its own (the drawn
// progress text blanked first), and only the error lines are kept (or nothing, when not
// keeping).
TEST(StderrLines, ProgressThroughTheBypassTakesTurnsWithErrorLines) {
  const std::string drawing = "\r" + std::string(30, 'p');
  const std::string blanking = "\r" + std::string(30, ' ') + "\r";
  const std::string error_line = std::string(30, 'e') + "\n";
  for (const bool keep : {true, false}) {
    CapturedStderr stderr_text;
    std::vector<std::string> kept;
    {
      mining::StderrLines copy(keep);
      std::thread drawer([&copy, &drawing] {
        std::ostream progress(copy.bypass());
        for (int i = 0; i < 300; ++i) {
          progress.write(drawing.data(), static_cast<std::streamsize>(drawing.size())).flush();
        }
      });
      for (int i = 0; i < 300; ++i) std::cerr << error_line;
      drawer.join();
      kept = copy.lines();
    }
    EXPECT_EQ(kept.size(), keep ? 300u : 0u);
    const std::string text = stderr_text.text();
    std::size_t lines = 0;
    std::size_t redraws = 0;
    bool drawn = false;  // progress text stands on the current line
    for (std::size_t at = 0; at < text.size();) {
      if (text.compare(at, drawing.size(), drawing) == 0) {
        ++redraws;
        drawn = true;
        at += drawing.size();
      } else if (text.compare(at, blanking.size(), blanking) == 0) {
        EXPECT_TRUE(drawn) << "blanked with nothing drawn, at " << at;
        drawn = false;
        at += blanking.size();
      } else if (text.compare(at, error_line.size(), error_line) == 0) {
        EXPECT_FALSE(drawn) << "an error line glued onto the progress line, at " << at;
        ++lines;
        at += error_line.size();
      } else {
        ADD_FAILURE() << "torn text at " << at << ": " << text.substr(at, 40);
        break;
      }
    }
    EXPECT_EQ(lines, 300u);
    EXPECT_EQ(redraws, 300u);
  }
}

// A line written to standard error in pieces is never split by the progress line: what is
// drawn meanwhile waits for the line's end, and the line itself starts on a blanked line.
TEST(StderrLines, ProgressWaitsForAnUnfinishedLine) {
  CapturedStderr stderr_text;
  {
    mining::StderrLines copy;
    std::ostream progress(copy.bypass());
    progress << "\rpairs 1 of 9" << std::flush;
    std::cerr << "cannot write ";
    progress << "\rpairs 2 of 9" << std::flush;
    std::cerr << "report file out" << "\n";
    progress << "\rpairs 3 of 9" << std::flush;
    std::cerr << "unfinished";
    progress << "\rpairs 4 of 9\n" << std::flush;
    EXPECT_EQ(copy.lines(),
              (std::vector<std::string>{"cannot write report file out", "unfinished"}));
  }
  EXPECT_EQ(stderr_text.text(),
            "\rpairs 1 of 9\r            \rcannot write report file out\n\rpairs 2 of 9"
            "\rpairs 3 of 9\r            \runfinished\rpairs 4 of 9\n");
}
