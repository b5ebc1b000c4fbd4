// Report files written to a temporary beside their name and renamed into place when complete.
#include "engine/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace mining {

namespace {

// The open temporaries, as paths the signal handler can unlink: a slot holds a path that
// stays valid until the slot is cleared again.
constexpr int kSlots = 64;
std::atomic<const char*> g_open_temporaries[kSlots];

int register_temporary(const char* path) {
  for (int k = 0; k < kSlots; ++k) {
    const char* expected = nullptr;
    if (g_open_temporaries[k].compare_exchange_strong(expected, path)) return k;
  }
  return -1;  // no slot: the temporary is still removed on every ordinary path
}

void unregister_temporary(int slot) {
  if (slot >= 0) g_open_temporaries[slot].store(nullptr);
}

// Only async-signal-safe calls: unlink, signal, raise.
extern "C" void remove_temporaries_and_reraise(int signal_number) {
  for (int k = 0; k < kSlots; ++k) {
    const char* path = g_open_temporaries[k].load();
    if (path != nullptr) unlink(path);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

std::string temporary_pattern(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  return folder + "." + file + ".tmp-XXXXXX";
}

}  // namespace

ReportFile::ReportFile(std::string name) : name_(std::move(name)) {
  std::string pattern = temporary_pattern(name_);
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int descriptor = name_.empty() ? -1 : mkstemp(path.data());
  if (descriptor < 0) {
    out_.setstate(std::ios::failbit);
    return;
  }
  close(descriptor);
  temporary_ = path.data();
  // Reports get the permissions a newly created file gets (mkstemp makes it private).
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temporary_.c_str(), 0666 & ~mask);
  slot_ = register_temporary(temporary_.c_str());
  open_ = true;
  out_.open(temporary_, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out_.is_open()) out_.setstate(std::ios::failbit);
}

ReportFile::~ReportFile() { discard(); }

bool ReportFile::commit() {
  if (!open_) return false;
  if (out_.is_open()) out_.close();
  const bool written = !out_.fail();
  if (written && std::rename(temporary_.c_str(), name_.c_str()) == 0) {
    unregister_temporary(slot_);
    slot_ = -1;
    open_ = false;
    return true;
  }
  discard();
  return false;
}

void ReportFile::discard() {
  if (!open_) return;
  if (out_.is_open()) out_.close();
  unlink(temporary_.c_str());
  unregister_temporary(slot_);
  slot_ = -1;
  open_ = false;
}

void install_report_cleanup() {
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_reraise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace mining
