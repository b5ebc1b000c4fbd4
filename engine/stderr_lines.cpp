// Keeping a copy of standard error's lines.
#include "engine/stderr_lines.h"

#include <iostream>
#include <mutex>
#include <streambuf>

namespace mining {

// Passes every character on to the original buffer and collects the lines (when keeping).
class StderrLines::Buffer : public std::streambuf {
 public:
  Buffer(std::streambuf* target, bool keep) : target_(target), keep_(keep) {}

  std::streambuf* target() const { return target_; }

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> all = lines_;
    if (!current_.empty()) all.push_back(current_);
    return all;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (keep_) {
      for (std::streamsize i = 0; i < count; ++i) keep(text[i]);
    }
    return target_->sputn(text, count);
  }

  int sync() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return target_->pubsync();
  }

 public:
  // Text passed on without being kept.
  std::streamsize pass(const char* text, std::streamsize count) {
    std::lock_guard<std::mutex> lock(mutex_);
    return target_->sputn(text, count);
  }

  int pass_sync() { return sync(); }

 private:
  void keep(char c) {
    if (c != '\n') {
      current_ += c;
      return;
    }
    lines_.push_back(current_);
    current_.clear();
  }

  std::streambuf* target_;
  const bool keep_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string current_;
};

// Passes everything on through the copy's lock, keeping nothing.
class StderrLines::Bypass : public std::streambuf {
 public:
  explicit Bypass(Buffer& buffer) : buffer_(buffer) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return buffer_.pass(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return buffer_.pass(text, count);
  }
  int sync() override { return buffer_.pass_sync(); }

 private:
  Buffer& buffer_;
};

StderrLines::StderrLines(bool keep)
    : buffer_(std::make_unique<Buffer>(std::cerr.rdbuf(), keep)),
      bypass_(std::make_unique<Bypass>(*buffer_)) {
  std::cerr.rdbuf(buffer_.get());
}

StderrLines::~StderrLines() {
  std::cerr.flush();
  std::cerr.rdbuf(buffer_->target());
}

std::vector<std::string> StderrLines::lines() const { return buffer_->lines(); }

std::streambuf* StderrLines::bypass() const { return bypass_.get(); }

}  // namespace mining
