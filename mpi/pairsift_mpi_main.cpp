// Entry point of pairsift-mpi: process 0 runs pairsift with the subtrees of its search
// valued over every process of the MPI run; the others value the jobs it sends them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "engine/chunk_run.h"
#include "engine/input_error.h"
#include "mpi/mpi_transport.h"
#include "pairsift/command_line.h"
#include "pairsift/subtree_transfer.h"

namespace {

// Writes what the leader measured to the file named by PAIRMINING_MPI_STATS, when set (for
// bench/mpi_bench.sh and the tests): jobs and valued pairs committed, result bytes, seconds
// spent committing, exit status.
void write_stats(const pairsift::SubtreeStats& stats, int status) {
  const char* file = std::getenv("PAIRMINING_MPI_STATS");
  if (file == nullptr || *file == '\0') return;
  std::ofstream out(file);
  out << "jobs " << stats.jobs << "\n"
      << "pairs " << stats.valued_pairs << "\n"
      << "chunks " << stats.chunks.chunks << "\n"
      << "remote_chunks " << stats.chunks.remote_chunks << "\n"
      << "result_bytes " << stats.chunks.result_bytes << "\n"
      << "commit_seconds " << stats.chunks.commit_seconds << "\n"
      << "status " << status << "\n";
}

// Ends a process whose run failed without ending MPI, which would wait on the process
// that is gone.
[[noreturn]] void leave(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    mining::MpiTransport transport(&argc, &argv);
    pairsift::SubtreeStats stats;
    // A failed run ends at once: process 0 with its line, the others without a word (the
    // reports keep the last version written whole).
    transport.on_failure = [&transport, &stats](const std::string& line) {
      if (transport.rank() != 0) leave(1);
      write_stats(stats, 1);
      std::cout.flush();
      std::cerr << line << "\n";
      leave(1);
    };
    if (transport.rank() != 0) {
      try {
        pairsift::serve_subtrees(transport);
      } catch (const mining::InputError&) {
        // Process 0 says what failed; this one ends quietly.
        leave(1);
      }
      return transport.failed() ? (leave(1), 1) : 0;
    }
    const int status = pairsift::run_command_line(
        argc, argv, [&](const pairsift::SiftContext& context, int threads) {
          return pairsift::distribute_subtrees(transport, context, threads, &stats);
        });
    // A run that ended before its search lets the other processes go.
    mining::end_workers(transport);
    write_stats(stats, status);
    if (transport.failed()) leave(status == 0 ? 1 : status);
    return status;
  } catch (const mining::InputError& error) {
    std::cerr << error.what() << "\n";
    leave(1);
  }
}
