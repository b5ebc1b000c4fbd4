#include "engine/report_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using testing_support::TempDir;

namespace {

std::string content_of(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ReportFile, AppearsWholeUnderItsNameOnlyWhenCommitted) {
  TempDir dir;
  const std::string name = dir.file("out.txt");
  dir.write("out.txt", "previous\n");
  {
    mining::ReportFile report(name);
    report.stream() << "new\n";
    EXPECT_EQ(content_of(name), "previous\n");  // still the previous version while written
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
    EXPECT_TRUE(report.commit());
  }
  EXPECT_EQ(content_of(name), "new\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out.txt"}));
  {
    mining::ReportFile abandoned(name);
    abandoned.stream() << "cut off";
  }  // never committed: the temporary goes, the previous version stays
  EXPECT_EQ(content_of(name), "new\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out.txt"}));
}

TEST(ReportFile, FailuresLeaveNoTemporaryAndKeepWhatWasThere) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  const struct {
    const char* name;
    bool created;
  } cases[] = {
      {"missing/out.txt", false},  // the folder does not exist
      {"folder", true},            // a folder cannot be replaced by a report
      {"", false},                 // no name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = *c.name == '\0' ? "" : dir.file(c.name);
    mining::ReportFile report(name);
    EXPECT_EQ(report.good(), c.created);
    report.stream() << "text\n";
    EXPECT_FALSE(report.commit());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder"}));
  }
}

TEST(ReportFile, TerminationRemovesOpenTemporaries) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    const std::string name = dir.file("out.txt");
    dir.write("out.txt", "previous\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      mining::install_report_cleanup();
      mining::ReportFile report(name);
      report.stream() << "half" << std::flush;
      std::raise(signal_number);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out.txt"}));
    EXPECT_EQ(content_of(name), "previous\n");
  }
}
