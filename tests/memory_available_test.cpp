/*
 * Checks that the reported available memory is positive and respects an address-space limit, and
 * that the helpers for byte counts saturate and round as expected. The limit is set in a forked
 * child, which reports its verdict through its exit status.
 */
#include "engine/memory_available.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace {

// VmSize of this process in bytes.
std::int64_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      std::int64_t kibibytes = 0;
      status >> kibibytes;
      return kibibytes * 1024;
    }
  }
  return 0;
}

}  // namespace

TEST(MemoryAvailable, KnownOnLinuxAndNoMoreThanTheAddressSpaceLeft) {
  EXPECT_GT(mining::memory_available(), 0);
  // In a child: an address-space limit 256 MiB above what is in use leaves at most that.
  const std::int64_t room = std::int64_t{256} << 20;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit covers the whole address space, so what is already mapped is added to the room.
    const auto limit = static_cast<rlim_t>(address_space_in_use() + room);
    rlimit address_space{limit, limit};
    // Status 2 separates a failed set-up from a wrong answer, status 1. _exit skips the exit
    // handlers inherited from the parent.
    if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(2);
    const std::int64_t available = mining::memory_available();
    _exit(available > 0 && available <= room ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MemoryAvailable, SaturatingArithmeticHoldsAtTheTop) {
  constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(mining::saturating_times(std::int64_t{1} << 40, std::int64_t{1} << 40), kTop);
  EXPECT_EQ(mining::saturating_plus(kTop - 1, 5), kTop);
  EXPECT_EQ(mining::saturating_times(3, 7), 21);
  // Sizes round up, so five bytes show as 1 MiB.
  EXPECT_EQ(mining::format_mebibytes(5), "1 MiB");
  EXPECT_EQ(mining::format_mebibytes(std::int64_t{3} << 20), "3 MiB");
}
