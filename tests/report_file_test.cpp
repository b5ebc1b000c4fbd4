/*
 * Checks that a report reaches its name whole or not at all, by looking at the folder from
 * outside: which names it holds and what the files contain. Ordinary files go through a temporary
 * until commit() puts the text under the name, and no temporary may stay after a discard, a
 * failure or a fatal signal; pipes and devices are written in place. Every test works in a
 * temporary folder of its own. The signal tests fork, so that the child dies of the signal while
 * the parent lives to inspect the status and the folder.
 */
#include "engine/report_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using testing_support::TempDir;

namespace {

// Gives an empty string for a file that cannot be opened as well as for an empty one, so a check
// that a file exists needs names_in.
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
    // The second name is the temporary, which sits beside the report while it is open.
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
      {"folder", false},           // a folder cannot be replaced by a report
      {"", false},                 // no name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty name is passed as it is, since joining it to the folder would make a different
    // case.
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
      // The flush pushes the text out of the stream's buffer, so the signal finds a report that is
      // already partly written.
      report.stream() << "half" << std::flush;
      std::raise(signal_number);
      // If the signal were survived, this would end the child normally, before it could run on
      // into the parent's checks, and WIFSIGNALED would be false.
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The cleanup must still let the process die of the same signal, so that a waiting parent sees
    // the true cause.
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out.txt"}));
    EXPECT_EQ(content_of(name), "previous\n");
  }
}

TEST(ReportFile, SymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  dir.write("real/out.txt", "previous\n");
  // A link to an existing file, a relative link chain, and a link to a file not made yet.
  std::filesystem::create_symlink("real/out.txt", dir.path() / "link.txt");
  std::filesystem::create_symlink("link.txt", dir.path() / "chain.txt");
  std::filesystem::create_symlink("real/new.txt", dir.path() / "dangling.txt");
  const struct {
    const char* name;
    const char* target;
  } cases[] = {{"link.txt", "real/out.txt"}, {"chain.txt", "real/out.txt"},
               {"dangling.txt", "real/new.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mining::ReportFile report(dir.file(c.name));
    report.stream() << c.name << "\n";
    ASSERT_TRUE(report.commit());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / c.name));
    EXPECT_EQ(content_of(dir.file(c.target)), std::string(c.name) + "\n");
  }
  // Neither the folder of the links nor that of their targets may keep a temporary.
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"chain.txt", "dangling.txt", "link.txt", "real"}));
  EXPECT_EQ(names_in(dir.path() / "real"), (std::vector<std::string>{"new.txt", "out.txt"}));
  // A loop of links leads nowhere: the report fails and nothing is made.
  std::filesystem::create_symlink("loop_b", dir.path() / "loop_a");
  std::filesystem::create_symlink("loop_a", dir.path() / "loop_b");
  mining::ReportFile looped(dir.file("loop_a"));
  EXPECT_FALSE(looped.good());
  EXPECT_FALSE(looped.commit());
}

TEST(ReportFile, FifoIsWrittenInPlaceAndNeverReplaced) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    // No reader: the report fails at once instead of waiting for one.
    mining::ReportFile report(fifo);
    EXPECT_FALSE(report.good());
    EXPECT_FALSE(report.commit());
  }
  std::string received;
  // O_NONBLOCK lets the reading end open without a writer. It stays open while the report is made,
  // which gives the report the reader it needs.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    mining::ReportFile report(fifo);
    ASSERT_TRUE(report.good());
    report.stream() << "through the pipe\n";
    EXPECT_TRUE(report.commit());
  }
  char buffer[64];
  // The pipe buffers the short text, so one thread can write first and read later.
  const ssize_t got = read(reader, buffer, sizeof buffer);
  close(reader);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "through the pipe\n");
  struct stat status {};
  // lstat looks at the name itself and not through a link, so a regular file put in the pipe's
  // place would show.
  ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pipe"}));
}

TEST(ReportFile, DeviceNodeIsWrittenInPlace) {
  TempDir dir;
  // A null device of the test's own, never the real /dev/null (only root may make one).
  const std::string device = dir.file("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  std::filesystem::create_symlink("null", dir.path() / "link");
  for (const char* name : {"null", "link"}) {
    SCOPED_TRACE(name);
    mining::ReportFile report(dir.file(name));
    report.stream() << "discarded\n";
    EXPECT_TRUE(report.commit());
    struct stat status {};
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link", "null"}));
}

TEST(ReportFile, TerminationWhileOtherThreadsMakeTemporariesLeavesNone) {
  // Four threads replace reports without pause; the parent ends the child at varied moments.
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      mining::install_report_cleanup();
      std::vector<std::thread> writers;
      for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&dir, t] {
          const std::string name = dir.file("out" + std::to_string(t) + ".txt");
          for (long k = 0;; ++k) {
            mining::ReportFile report(name);
            report.stream() << k << "\n";
            // Discards for k = 0, 3, 6 and so on and commits for the rest, so the signal can fall
            // into either way of ending a report.
            if (k % 3 == 0) {
              report.discard();
            } else {
              report.commit();
            }
          }
        });
      }
      for (std::thread& w : writers) w.join();  // never returns
      _exit(0);
    }
    // Waits from 2 ms in round 0 to 30.5 ms in round 19. A signal that comes before the cleanup is
    // installed passes too, as SIGTERM then ends the child by default with no temporary made.
    usleep(static_cast<useconds_t>(2000 + 1500 * round));
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    for (const std::string& name : names_in(dir.path())) {
      // Which out files exist depends on the moment of the signal, so only names with the
      // temporary's mark are refused.
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "round " << round << ": " << name;
    }
  }
}
