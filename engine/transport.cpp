// The simulated run inside one process, and the checks of the byte form.
#include "engine/transport.h"

#include "engine/input_error.h"

namespace mining {

namespace {

// Carries messages between threads that stand for processes. A send appends to the receiver's
// queue, a receive takes from the front of its own, and one lock and one condition variable serve
// all the queues. Once end_process has named a process, both calls throw. The bounds checks of
// ByteReader are here too.
std::string ended_line(int r) {
  return "process " + std::to_string(r) + " of the run ended before the run was done";
}

}  // namespace

class LocalTransportHub::Endpoint : public Transport {
 public:
  Endpoint(LocalTransportHub& hub, int rank) : hub_(hub), rank_(rank) {}
  int rank() const override { return rank_; }
  int size() const override { return static_cast<int>(hub_.queues_.size()); }

  void send(int to, int tag, const std::string& bytes) override {
    std::lock_guard<std::mutex> guard(hub_.lock_);
    if (hub_.ended_ >= 0) throw InputError(ended_line(hub_.ended_));
    hub_.queues_.at(static_cast<std::size_t>(to)).messages.push_back({rank_, tag, bytes});
    // Endpoints share one condition variable, so waking a single waiter could wake the wrong one.
    hub_.arrived_.notify_all();
  }

  bool receive(Message& message, std::chrono::microseconds wait) override {
    std::unique_lock<std::mutex> guard(hub_.lock_);
    std::deque<Message>& mine = hub_.queues_[static_cast<std::size_t>(rank_)].messages;
    hub_.arrived_.wait_for(guard, wait, [&] { return hub_.ended_ >= 0 || !mine.empty(); });
    // Tested before the queue, so messages still queued are not delivered once a process has
    // ended.
    if (hub_.ended_ >= 0) throw InputError(ended_line(hub_.ended_));
    if (mine.empty()) return false;
    message = std::move(mine.front());
    mine.pop_front();
    return true;
  }

 private:
  LocalTransportHub& hub_;
  const int rank_;
};

LocalTransportHub::LocalTransportHub(int processes)
    : queues_(static_cast<std::size_t>(processes)) {
  for (int r = 0; r < processes; ++r) endpoints_.push_back(std::make_unique<Endpoint>(*this, r));
}

LocalTransportHub::~LocalTransportHub() = default;

Transport& LocalTransportHub::at(int r) { return *endpoints_.at(static_cast<std::size_t>(r)); }

void LocalTransportHub::end_process(int r) {
  std::lock_guard<std::mutex> guard(lock_);
  ended_ = r;
  arrived_.notify_all();
}

void ByteReader::need(std::size_t bytes) const {
  if (in_.size() - at_ < bytes) throw InputError("a message of the run ended too soon");
}

// Dividing the bytes left avoids an overflow of count * item: with 20 bytes left and 8-byte items,
// 2 items pass and 3 throw, and a count of 2^61 cannot wrap to 0.
void ByteReader::need_items(std::uint64_t count, std::size_t item) const {
  if (count > (in_.size() - at_) / item) throw InputError("a message of the run ended too soon");
}

}  // namespace mining
