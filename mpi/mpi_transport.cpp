// MPI point-to-point messages of whole byte strings, and the notice of a process that ended.
#include "mpi/mpi_transport.h"

#include <mpi.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/input_error.h"

namespace mining {

namespace {

// Set by the launcher's notice that a process of the run has ended.
volatile std::sig_atomic_t process_lost = 0;

constexpr const char kLostLine[] = "a process of the run ended before the run was done";

// What the notice does at once, as the launcher ends every process soon after it: process
// 0 writes its line (and its status to the file named at start, when one is), each process
// ends with status 1. The reports keep the last version renamed into place.
int notice_rank = 0;
char status_file[4096] = {0};

extern "C" void note_lost_process(int) {
  process_lost = 1;
  if (notice_rank == 0) {
    constexpr char line[] = "a process of the run ended before the run was done\n";
    [[maybe_unused]] const ssize_t said = write(2, line, sizeof line - 1);
    if (status_file[0] != '\0') {
      const int fd = open(status_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        constexpr char status[] = "status 1\n";
        [[maybe_unused]] const ssize_t written = write(fd, status, sizeof status - 1);
        close(fd);
      }
    }
  }
  _exit(1);
}

// How long a receive sleeps between two looks for a message.
constexpr std::chrono::microseconds kProbeStep{50};

}  // namespace

MpiTransport::MpiTransport(int* argc, char*** argv) {
  int provided = 0;
  if (MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    throw InputError("cannot start MPI");
  }
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
  // MPICH's launcher run with -disable-auto-cleanup tells the survivors of a process that
  // ended by SIGUSR1, which would otherwise end them without a word.
  notice_rank = rank_;
  if (const char* file = std::getenv("PAIRMINING_MPI_STATS");
      file != nullptr && std::strlen(file) < sizeof status_file) {
    std::strcpy(status_file, file);
  }
  std::signal(SIGUSR1, note_lost_process);
}

MpiTransport::~MpiTransport() {
  if (!failed()) MPI_Finalize();
}

bool MpiTransport::failed() const { return failed_ || process_lost != 0; }

void MpiTransport::check() const {
  if (process_lost != 0) failed_ = true;
  if (!failed_) return;
  if (on_failure) {
    const auto said = on_failure;
    said(kLostLine);
  }
  throw InputError(kLostLine);
}

void MpiTransport::send(int to, int tag, const std::string& bytes) {
  check();
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw InputError("a message of the run exceeds the 2 GiB that MPI sends at once");
  }
  if (MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, to, tag,
               MPI_COMM_WORLD) != MPI_SUCCESS) {
    failed_ = true;
    check();
  }
}

bool MpiTransport::receive(Message& message, std::chrono::microseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    check();
    int arrived = 0;
    MPI_Status status;
    if (MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status) !=
        MPI_SUCCESS) {
      failed_ = true;
      check();
    }
    if (arrived != 0) {
      int count = 0;
      MPI_Get_count(&status, MPI_BYTE, &count);
      message.from = status.MPI_SOURCE;
      message.tag = status.MPI_TAG;
      message.bytes.resize(static_cast<std::size_t>(count));
      if (MPI_Recv(message.bytes.data(), count, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG,
                   MPI_COMM_WORLD, MPI_STATUS_IGNORE) != MPI_SUCCESS) {
        failed_ = true;
        check();
      }
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kProbeStep);
  }
}

}  // namespace mining
