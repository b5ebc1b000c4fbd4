// The common main of the MPI programs: process 0 runs the program's command line with its
// search spread over every process of the run; the others serve the work it sends them.
#pragma once

#include <functional>
#include <iosfwd>

#include "engine/chunk_run.h"

namespace mining {

class Transport;

struct MpiProgram {
  // A process other than 0: serves the run until process 0 ends it.
  std::function<void(Transport&)> serve;
  // Process 0: runs the command line over transport and returns the exit status.
  std::function<int(Transport&, int argc, char** argv)> lead;
  // The program's own lines of the stats file, and the chunk figures its lead measured.
  std::function<void(std::ostream&)> write_stats;
  const ChunkRunStats* chunks = nullptr;
};

// Starts MPI and runs program on this process. A failed run ends at once: process 0 with
// its one line and status 1, the others without a word (the reports keep the last version
// written whole). Writes what process 0 measured to the file named by PAIRMINING_MPI_STATS,
// when set (for bench/mpi_bench.sh and the tests): the program's lines, the chunk figures
// and the exit status.
int run_mpi_program(int argc, char** argv, const MpiProgram& program);

}  // namespace mining
