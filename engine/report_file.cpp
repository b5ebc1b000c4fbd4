// Report files written to a temporary beside their name and renamed into place when complete.
#include "engine/report_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace mining {

namespace {

// The open temporaries, as paths the signal handler can unlink: a slot holds a path that
// stays valid until the slot is cleared again.
constexpr int kSlots = 64;
std::atomic<const char*> g_open_temporaries[kSlots];
// Set by the termination handler before it sweeps: no temporary is made from then on.
std::atomic<bool> g_ending{false};
// Temporaries being registered and made right now; the handler waits for them before it
// sweeps, so a temporary made on another thread while it runs cannot be missed.
std::atomic<int> g_creating{0};

static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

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

// The signals that end a run and remove its temporaries first.
sigset_t termination_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Only async-signal-safe calls: atomics, nanosleep, unlink, signal, raise. The signal raised
// again waits until the handler returns, then ends the process with the default action.
extern "C" void remove_temporaries_and_reraise(int signal_number) {
  const int saved_errno = errno;
  g_ending.store(true);
  // A thread making a temporary holds these signals until it is made and registered, so
  // the handler never runs on a thread it waits for.
  while (g_creating.load() > 0) {
    const timespec pause_time{0, 1000000};
    nanosleep(&pause_time, nullptr);
  }
  for (int k = 0; k < kSlots; ++k) {
    const char* path = g_open_temporaries[k].load();
    if (path != nullptr) unlink(path);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  errno = saved_errno;
}

std::string temporary_pattern(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  return folder + "." + file + ".tmp-XXXXXX";
}

// Creates a new file named after pattern, its trailing "XXXXXX" replaced by random letters
// and digits, with the permissions a newly created file gets; the descriptor, or -1.
int create_unique(std::string& path) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand random(std::random_device{}());
  const std::size_t tail = path.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = tail; i < path.size(); ++i) {
      path[i] = kLetters[random() % (sizeof kLetters - 1)];
    }
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Registers the temporary for removal on a signal and makes it; the descriptor, or -1 (slot
// then stays -1). Holds the termination signals meanwhile. Once a termination signal is
// being handled no temporary is made: the calling thread waits for the process to end.
int create_registered(std::string& temporary, int& slot) {
  const sigset_t signals = termination_signals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  g_creating.fetch_add(1);
  if (g_ending.load()) {
    g_creating.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (;;) pause();  // the handler is ending the process
  }
  // The name is registered before the file is made (and filled in in place), so that a
  // signal at any moment finds every temporary that exists.
  slot = register_temporary(temporary.c_str());
  const int descriptor = create_unique(temporary);
  if (descriptor < 0) {
    unregister_temporary(slot);
    slot = -1;
  }
  g_creating.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return descriptor;
}

}  // namespace

std::string link_target(const std::string& name) {
  std::string path = name;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat link_status {};
    if (lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) return path;
    std::string target(static_cast<std::size_t>(link_status.st_size) + 256, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return "";
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) return "";
    if (target[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return "";
}

DescriptorBuffer::DescriptorBuffer() : buffer_(1 << 14) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool DescriptorBuffer::write_all(const char* text, std::size_t count) {
  if (descriptor_ < 0) return false;
  while (count > 0) {
    const ssize_t written = write(descriptor_, text, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool DescriptorBuffer::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return write_all(buffer_.data(), pending);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  const std::streamsize room = epptr() - pptr();
  if (count <= room) {
    traits_type::copy(pptr(), text, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  // Too big for what is left: what is buffered goes first, then the text itself.
  if (!drain() || !write_all(text, static_cast<std::size_t>(count))) return 0;
  return count;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

ReportFile::ReportFile(std::string name) : name_(std::move(name)), out_(&buffer_) {
  if (name_.empty()) {
    out_.setstate(std::ios::failbit);
    return;
  }
  struct stat status {};
  if (stat(name_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device, FIFO or socket (/dev/null, /dev/stdout) is written in place, as a stream: it
    // is never replaced. A folder cannot take a report at all.
    // A FIFO without a reader fails at once instead of waiting for one.
    if (!S_ISDIR(status.st_mode)) {
      descriptor_ = open(name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    if (descriptor_ >= 0) {
      const int flags = fcntl(descriptor_, F_GETFL);
      if (flags < 0 || fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor_);
        descriptor_ = -1;
      }
    }
    if (descriptor_ < 0) {
      out_.setstate(std::ios::failbit);
      return;
    }
    buffer_.attach(descriptor_);
    in_place_ = true;
    open_ = true;
    return;
  }
  // A symbolic link stays: the report replaces the file it leads to.
  target_ = link_target(name_);
  if (target_.empty()) {
    out_.setstate(std::ios::failbit);
    return;
  }
  temporary_ = temporary_pattern(target_);
  descriptor_ = create_registered(temporary_, slot_);
  if (descriptor_ < 0) {
    out_.setstate(std::ios::failbit);
    return;
  }
  buffer_.attach(descriptor_);
  open_ = true;
}

ReportFile::~ReportFile() { discard(); }

bool ReportFile::close_descriptor() {
  if (descriptor_ < 0) return false;
  const bool closed = close(descriptor_) == 0;
  descriptor_ = -1;
  buffer_.attach(-1);
  return closed;
}

bool ReportFile::commit(bool durable) {
  if (!open_) return false;
  out_.flush();
  if (in_place_) {
    const bool written = !out_.fail();
    const bool closed = close_descriptor();
    open_ = false;
    return written && closed;
  }
  const bool synced = !durable || out_.fail() || fsync(descriptor_) == 0;
  const bool written = !out_.fail() && synced && close_descriptor();
  if (written && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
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
  close_descriptor();
  out_.setstate(std::ios::failbit);
  open_ = false;
  if (in_place_) return;  // what reached a stream stays there
  unlink(temporary_.c_str());
  unregister_temporary(slot_);
  slot_ = -1;
}

void install_report_cleanup() {
  // The handler stays installed until it has removed the temporaries, and every one of
  // these signals waits while it runs. (Resetting it on entry would let a second signal,
  // such as the one timeout sends to the process group after the process itself, end the
  // process with the default action before the temporaries are gone.)
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_reraise;
  action.sa_mask = termination_signals();
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A reader that closes its end of standard output, or a file that reaches the file-size
  // limit, makes the write fail instead of ending the run: the failure is then reported and
  // the other reports are still written.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace mining
