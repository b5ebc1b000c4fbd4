// The files a run reads and writes, and the check that no output is written over another
// output or over an input.
#pragma once

#include <string>
#include <vector>

#include "engine/command_options.h"

namespace mining {

// One file of a run: what it is for (as an error line names it) and its name.
struct RunFile {
  std::string role;
  std::string path;
};

struct RunFiles {
  std::vector<RunFile> outputs;
  std::vector<RunFile> inputs;
};

// The files every run of either program may touch: input_file and the --names file read;
// output_file, its merge report, recall.txt, mi.txt and opp_recall.txt, and the files of
// --tsv and --html written. An empty input_file or output_file is left out (a command line
// too short to name it).
RunFiles common_run_files(const std::string& input_file, const std::string& output_file,
                          const RunOptions& run);

// Adds the checkpoint files of a long run: the file of --checkpoint as an output, and the
// one of --resume as an input, so a run that resumes a checkpoint keeps its own in another
// file (the one resumed stays as it was until the new one is whole). Empty names are left
// out.
void add_checkpoint_files(RunFiles& files, const std::string& checkpoint,
                          const std::string& resume);

// Two files of a run that are one file, or none.
struct Collision {
  std::string line;  // one error line naming both; empty when there is no collision
  std::string first_role;
  std::string second_role;

  bool found() const { return !line.empty(); }
  bool involves(const std::string& role) const {
    return found() && (first_role == role || second_role == role);
  }
};

// The first two outputs that are the same file, or else the first output that is the same file
// as an input. Two names are the same file when they lead to the same place once symbolic
// links are followed, or when both exist with the same device and inode. A character device
// (a terminal, /dev/null) takes any number of streams and is never a collision.
Collision find_collision(const RunFiles& files);

}  // namespace mining
