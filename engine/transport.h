// Messages between the processes of one distributed run, and the byte form of what they carry.
// Process 0 leads (reads the input, commits, writes every output); the others only evaluate.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace mining {

// One message: who sent it, what kind it is, and its bytes.
struct Message {
  int from = 0;
  int tag = 0;
  std::string bytes;
};

// The messages of one process of a run. A transport is used from one thread of its process;
// a failure of the run (a process that ended, a broken link) is thrown as InputError, whose
// line names what failed.
class Transport {
 public:
  virtual ~Transport() = default;
  // This process's number (0 leads) and the number of processes of the run.
  virtual int rank() const = 0;
  virtual int size() const = 0;
  // Hands bytes with tag to process to; returns once the bytes may be reused.
  virtual void send(int to, int tag, const std::string& bytes) = 0;
  // Takes the next message that has arrived, waiting at most wait for one; false when none
  // arrived by then.
  virtual bool receive(Message& message, std::chrono::microseconds wait) = 0;

  // Set once the leader has told the other processes to end.
  bool workers_ended = false;
};

// The processes of a simulated run inside one process, each transport used by its own thread:
// how the distributed paths are tested without a launcher.
class LocalTransportHub {
 public:
  explicit LocalTransportHub(int processes);
  ~LocalTransportHub();
  LocalTransportHub(const LocalTransportHub&) = delete;
  LocalTransportHub& operator=(const LocalTransportHub&) = delete;
  // The transport of process r (0 <= r < processes), owned by the hub.
  Transport& at(int r);
  // Marks process r as ended: every later send to it or receive by the others throws, as a
  // process that was killed makes the run fail.
  void end_process(int r);

 private:
  class Endpoint;
  struct Queue {
    std::deque<Message> messages;
  };
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<Queue> queues_;
  std::vector<std::unique_ptr<Endpoint>> endpoints_;
  int ended_ = -1;  // the process that ended, or -1
};

// Appends numbers and lists in a fixed byte form (the host's: every process of a run runs on
// machines of one byte order).
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  template <class T>
  void put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out_.append(raw, sizeof(T));
  }
  template <class T>
  void put_list(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    put<std::uint64_t>(values.size());
    if (!values.empty()) {
      out_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
  }
  void put_text(const std::string& text) {
    put<std::uint64_t>(text.size());
    out_ += text;
  }

 private:
  std::string& out_;
};

// Reads what a ByteWriter wrote, in the same order; bytes that end too soon throw InputError.
class ByteReader {
 public:
  explicit ByteReader(const std::string& in) : in_(in) {}
  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    need(sizeof(T));
    T value;
    std::memcpy(&value, in_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  template <class T>
  void get_list(std::vector<T>& values) {
    const std::uint64_t count = get<std::uint64_t>();
    need_items(count, sizeof(T));
    values.resize(static_cast<std::size_t>(count));
    if (count > 0) std::memcpy(values.data(), in_.data() + at_, values.size() * sizeof(T));
    at_ += values.size() * sizeof(T);
  }
  std::string get_text() {
    const std::uint64_t count = get<std::uint64_t>();
    need_items(count, 1);
    std::string text = in_.substr(at_, static_cast<std::size_t>(count));
    at_ += text.size();
    return text;
  }
  bool done() const { return at_ == in_.size(); }

 private:
  void need(std::size_t bytes) const;
  void need_items(std::uint64_t count, std::size_t item) const;
  const std::string& in_;
  std::size_t at_ = 0;
};

}  // namespace mining
