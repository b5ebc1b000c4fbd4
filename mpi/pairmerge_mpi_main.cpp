// Entry point of pairmerge-mpi: process 0 runs pairmerge with its pair search spread over
// every process of the MPI run; the others evaluate the chunks it sends them.
#include <ostream>

#include "mpi/mpi_program.h"
#include "pairmerge/command_line.h"
#include "pairmerge/pair_transfer.h"

int main(int argc, char** argv) {
  pairmerge::DistributionStats stats;
  mining::MpiProgram program;
  program.serve = [](mining::Transport& transport) { pairmerge::serve_pairs(transport); };
  program.lead = [&stats](mining::Transport& transport, int count, char** arguments) {
    return pairmerge::run_command_line(
        count, arguments, [&](const pairmerge::MergeContext& context, int threads) {
          return pairmerge::distribute_pairs(transport, context, threads, &stats);
        });
  };
  // Pairs committed, and those sent short whose commit needed them whole.
  program.write_stats = [&stats](std::ostream& out) {
    out << "pairs " << stats.pairs << "\n"
        << "evaluated_again " << stats.evaluated_again << "\n";
  };
  program.chunks = &stats.chunks;
  return mining::run_mpi_program(argc, argv, program);
}
