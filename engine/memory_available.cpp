// The memory available to this process, from /proc, the resource limits and the control group.
#include "engine/memory_available.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace mining {

namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMebibyte = 1024 * 1024;

// A "Key:   value kB" field of /proc/meminfo or /proc/self/status, in bytes.
std::optional<std::int64_t> kibibyte_field(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream fields(line.substr(key.size()));
    std::int64_t kibibytes = 0;
    if (fields >> kibibytes && kibibytes >= 0) return saturating_times(kibibytes, 1024);
    return std::nullopt;
  }
  return std::nullopt;
}

// The first number in a file (control-group files hold one), or nothing for "max" or none.
std::optional<std::int64_t> number_in(const std::string& file) {
  std::ifstream in(file);
  long long value = 0;
  if (!(in >> value) || value < 0) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// The path of this process's group in the hierarchy whose controller list names controller
// ("" for the unified v2 hierarchy), from /proc/self/cgroup.
std::optional<std::string> group_path(const std::string& controller) {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const bool match = controller.empty()
                           ? controllers.empty()
                           : ("," + controllers + ",").find("," + controller + ",") !=
                                 std::string::npos;
    if (match) return line.substr(second + 1);
  }
  return std::nullopt;
}

// Limit minus usage of a control group, trying the group's own folder and then the mount
// root (inside a container the group is often mounted as the root).
std::optional<std::int64_t> group_room(const std::string& root, const std::string& path,
                                       const char* limit_file, const char* usage_file) {
  for (const std::string& folder : {root + path, root}) {
    const std::optional<std::int64_t> limit = number_in(folder + "/" + limit_file);
    if (!limit) continue;
    const std::int64_t usage = number_in(folder + "/" + usage_file).value_or(0);
    return std::max<std::int64_t>(*limit - usage, 0);
  }
  return std::nullopt;
}

std::optional<std::int64_t> control_group_room() {
  if (const std::optional<std::string> v2 = group_path("")) {
    if (auto room = group_room("/sys/fs/cgroup", *v2, "memory.max", "memory.current")) {
      return room;
    }
  }
  if (const std::optional<std::string> v1 = group_path("memory")) {
    return group_room("/sys/fs/cgroup/memory", *v1, "memory.limit_in_bytes",
                      "memory.usage_in_bytes");
  }
  return std::nullopt;
}

// Room left under a resource limit, given what the process already uses of it.
std::optional<std::int64_t> limit_room(int resource, std::optional<std::int64_t> used) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const auto cap = static_cast<std::int64_t>(
      std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(kMost)));
  return std::max<std::int64_t>(cap - used.value_or(0), 0);
}

}  // namespace

std::int64_t saturating_times(std::int64_t a, std::int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  return a > kMost / b ? kMost : a * b;
}

std::int64_t saturating_plus(std::int64_t a, std::int64_t b) {
  return a > kMost - b ? kMost : a + b;
}

std::int64_t memory_available() {
  std::optional<std::int64_t> smallest;
  const auto take = [&smallest](std::optional<std::int64_t> bound) {
    if (bound && (!smallest || *bound < *smallest)) smallest = bound;
  };
  take(kibibyte_field("/proc/meminfo", "MemAvailable:"));
  take(limit_room(RLIMIT_AS, kibibyte_field("/proc/self/status", "VmSize:")));
  take(limit_room(RLIMIT_DATA, kibibyte_field("/proc/self/status", "VmData:")));
  take(control_group_room());
  return smallest ? std::max<std::int64_t>(*smallest, 1) : 0;
}

std::string format_mebibytes(std::int64_t bytes) {
  return std::to_string(std::max<std::int64_t>(bytes / kMebibyte, 1)) + " MiB";
}

}  // namespace mining
