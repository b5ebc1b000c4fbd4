// Keeping a copy of standard error's lines.
#include "engine/stderr_lines.h"

#include <iostream>
#include <mutex>
#include <streambuf>

namespace mining {

// Passes every character on to the original buffer and collects the lines.
class StderrLines::Buffer : public std::streambuf {
 public:
  explicit Buffer(std::streambuf* target) : target_(target) {}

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
    for (std::streamsize i = 0; i < count; ++i) keep(text[i]);
    return target_->sputn(text, count);
  }

  int sync() override { return target_->pubsync(); }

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
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string current_;
};

StderrLines::StderrLines() : buffer_(std::make_unique<Buffer>(std::cerr.rdbuf())) {
  std::cerr.rdbuf(buffer_.get());
}

StderrLines::~StderrLines() {
  std::cerr.flush();
  std::cerr.rdbuf(buffer_->target());
}

std::vector<std::string> StderrLines::lines() const { return buffer_->lines(); }

std::streambuf* StderrLines::original() const { return buffer_->target(); }

}  // namespace mining
