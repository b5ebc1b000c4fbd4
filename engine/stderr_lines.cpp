// Keeping a copy of standard error's lines.
#include "engine/stderr_lines.h"

#include <algorithm>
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
    if (count <= 0) return 0;
    if (!line_open_ && drawn_width_ > 0) {
      // A line starts: the drawn progress text is blanked first, so the line starts at
      // column 0 of an empty line.
      std::string blank(1, '\r');
      blank.append(drawn_width_, ' ');
      blank += '\r';
      target_->sputn(blank.data(), static_cast<std::streamsize>(blank.size()));
      drawn_width_ = 0;
    }
    if (keep_) {
      for (std::streamsize i = 0; i < count; ++i) keep(text[i]);
    }
    const std::streamsize written = target_->sputn(text, count);
    line_open_ = text[count - 1] != '\n';
    if (!line_open_ && !held_.empty()) {
      // The progress text drawn while the line was being written follows it.
      draw(held_.data(), static_cast<std::streamsize>(held_.size()));
      held_.clear();
    }
    return written;
  }

  int sync() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return target_->pubsync();
  }

 public:
  // Text passed on without being kept: held back while a line written to std::cerr is
  // unfinished, so that the two never share a line.
  std::streamsize pass(const char* text, std::streamsize count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line_open_) {
      held_.append(text, static_cast<std::size_t>(std::max<std::streamsize>(count, 0)));
      return count;
    }
    return draw(text, count);
  }

  int pass_sync() { return sync(); }

  // Writes what pass() still holds back (at the end, when the last line stayed unfinished).
  void release_held() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.empty()) return;
    draw(held_.data(), static_cast<std::streamsize>(held_.size()));
    held_.clear();
    target_->pubsync();
  }

 private:
  // Writes text that is not kept, noting how far it reaches into its last line. Called
  // with the lock held.
  std::streamsize draw(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        drawn_width_ = 0;
      } else {
        ++drawn_width_;
      }
    }
    return target_->sputn(text, count);
  }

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
  // Characters of text not kept (the progress line) on the terminal's current line.
  std::size_t drawn_width_ = 0;
  // Whether a line written to std::cerr is unfinished, and the text not kept meanwhile.
  bool line_open_ = false;
  std::string held_;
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
  buffer_->release_held();
  std::cerr.rdbuf(buffer_->target());
}

std::vector<std::string> StderrLines::lines() const { return buffer_->lines(); }

std::streambuf* StderrLines::bypass() const { return bypass_.get(); }

}  // namespace mining
