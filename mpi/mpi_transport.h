// The messages of a run between the processes an MPI launcher started.
#pragma once

#include <functional>
#include <string>

#include "engine/transport.h"

namespace mining {

// The processes of MPI_COMM_WORLD, MPI called from the thread that made the transport only.
// The launcher's notice that a process of the run ended early (SIGUSR1, when it was asked to
// keep the others running) ends this process at once with status 1, process 0 after its
// line (and its status in the file PAIRMINING_MPI_STATS names, when set); an MPI error makes
// every later call throw InputError.
class MpiTransport : public Transport {
 public:
  // Starts MPI with the command line; throws InputError when it cannot.
  MpiTransport(int* argc, char*** argv);
  // Ends MPI, unless the run failed: a process that waited on one that is gone would hang.
  ~MpiTransport() override;
  MpiTransport(const MpiTransport&) = delete;
  MpiTransport& operator=(const MpiTransport&) = delete;

  int rank() const override { return rank_; }
  int size() const override { return size_; }
  void send(int to, int tag, const std::string& bytes) override;
  bool receive(Message& message, std::chrono::microseconds wait) override;
  // Whether a process of the run ended early or MPI failed.
  bool failed() const;

  // Called with the line that says why, the first time a call finds the run failed, before
  // the call throws. MPICH's launcher ends every process of a run soon after one of them
  // ended, whatever it was asked: a process that is to say so says it here and ends.
  std::function<void(const std::string& line)> on_failure;

 private:
  void check() const;
  int rank_ = 0;
  int size_ = 1;
  mutable bool failed_ = false;
};

}  // namespace mining
