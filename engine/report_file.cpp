// Report files written to a temporary beside their name and renamed into place when complete.
#include "engine/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Only async-signal-safe calls: unlink, signal, raise. The signal raised again waits until
// the handler returns, then ends the process with the default action.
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

}  // namespace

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
  // The name is registered before the file is made (and filled in in place), so that a
  // signal at any moment finds every temporary that exists. A signal that comes before the
  // file is made unlinks a name that is not there yet.
  temporary_ = temporary_pattern(name_);
  slot_ = register_temporary(temporary_.c_str());
  descriptor_ = create_unique(temporary_);
  if (descriptor_ < 0) {
    unregister_temporary(slot_);
    slot_ = -1;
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

bool ReportFile::commit() {
  if (!open_) return false;
  out_.flush();
  const bool written = !out_.fail() && close_descriptor();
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
  close_descriptor();
  out_.setstate(std::ios::failbit);
  unlink(temporary_.c_str());
  unregister_temporary(slot_);
  slot_ = -1;
  open_ = false;
}

void install_report_cleanup() {
  // The handler stays installed until it has removed the temporaries, and every one of
  // these signals waits while it runs. (Resetting it on entry would let a second signal,
  // such as the one timeout sends to the process group after the process itself, end the
  // process with the default action before the temporaries are gone.)
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_reraise;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace mining
