// Entry point of pairsift-mpi: process 0 runs pairsift with the subtrees of its search
// valued over every process of the MPI run; the others value the jobs it sends them.
#include <ostream>

#include "mpi/mpi_program.h"
#include "pairsift/command_line.h"
#include "pairsift/subtree_transfer.h"

int main(int argc, char** argv) {
  pairsift::SubtreeStats stats;
  mining::MpiProgram program;
  program.serve = [](mining::Transport& transport) { pairsift::serve_subtrees(transport); };
  program.lead = [&stats](mining::Transport& transport, int count, char** arguments) {
    return pairsift::run_command_line(
        count, arguments, [&](const pairsift::SiftContext& context, int threads) {
          return pairsift::distribute_subtrees(transport, context, threads, &stats);
        });
  };
  // Jobs of the walk committed, jobs of work handed back, and the set pairs valued in them.
  program.write_stats = [&stats](std::ostream& out) {
    out << "jobs " << stats.jobs << "\n"
        << "handed_back " << stats.handed_back << "\n"
        << "pairs " << stats.valued_pairs << "\n";
  };
  program.chunks = &stats.chunks;
  return mining::run_mpi_program(argc, argv, program);
}
