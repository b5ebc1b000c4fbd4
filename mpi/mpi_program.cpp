// The common main of the MPI programs.
#include "mpi/mpi_program.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/input_error.h"
#include "mpi/mpi_transport.h"

namespace mining {

namespace {

void write_stats(const MpiProgram& program, int status) {
  const char* file = std::getenv("PAIRMINING_MPI_STATS");
  if (file == nullptr || *file == '\0') return;
  std::ofstream out(file);
  program.write_stats(out);
  const ChunkRunStats& chunks = *program.chunks;
  out << "chunks " << chunks.chunks << "\n"
      << "remote_chunks " << chunks.remote_chunks << "\n"
      << "result_bytes " << chunks.result_bytes << "\n"
      << "commit_seconds " << chunks.commit_seconds << "\n"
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

int run_mpi_program(int argc, char** argv, const MpiProgram& program) {
  std::ios::sync_with_stdio(false);
  try {
    MpiTransport transport(&argc, &argv);
    transport.on_failure = [&transport, &program](const std::string& line) {
      if (transport.rank() != 0) leave(1);
      write_stats(program, 1);
      std::cout.flush();
      std::cerr << line << "\n";
      leave(1);
    };
    if (transport.rank() != 0) {
      try {
        program.serve(transport);
      } catch (const InputError&) {
        // Process 0 says what failed; this one ends quietly.
        leave(1);
      }
      return transport.failed() ? (leave(1), 1) : 0;
    }
    const int status = program.lead(transport, argc, argv);
    // A run that ended before its search lets the other processes go.
    end_workers(transport);
    write_stats(program, status);
    if (transport.failed()) leave(status == 0 ? 1 : status);
    return status;
  } catch (const InputError& error) {
    std::cerr << error.what() << "\n";
    leave(1);
  }
}

}  // namespace mining
