// The options of a long search, read the same way by both programs: bounds on the sides of
// a set pair, attributes left out, a time limit or a count of committed units to stop
// after, checkpoints and resuming from one.
#pragma once

#include <string>
#include <vector>

#include "engine/command_options.h"
#include "engine/search_stop.h"

namespace mining {

// The checkpoint interval when --checkpoint is given without --checkpoint-every.
inline constexpr double kDefaultCheckpointSeconds = 600.0;

struct LongRunOptions {
  int max_x = 0;  // --max-x: the most X attributes of a set pair (0: no bound)
  int max_y = 0;  // --max-y
  std::vector<std::string> exclude;  // --exclude, its items as given
  StopSettings stop;
  std::string checkpoint_file;  // empty: no checkpoint kept
  std::string resume_file;      // empty: a run from the first unit

  // The run reads its input's checksum: it keeps or resumes a checkpoint.
  bool uses_checkpoints() const { return !checkpoint_file.empty() || !resume_file.empty(); }
  // Any of these options is given.
  bool any() const {
    return max_x > 0 || max_y > 0 || !exclude.empty() || uses_checkpoints() ||
           stop.stop_after > 0 || stop.time_limit > 0.0;
  }
};

// How a program's error lines name what it bounds and counts: "pair" and "pairs" for
// pairmerge, "set pair" and "starting pairs" for pairsift.
struct LongRunWords {
  const char* side_of;  // the side bounds: "the most X attributes of a <side_of>"
  const char* units;    // what --stop-after counts: "the <units> to commit before stopping"
};

// Reads --max-x, --max-y (whole numbers from 1), --exclude (a comma-separated list of
// attribute numbers or names), --time-limit and --checkpoint-every (durations, see
// parse_duration), --stop-after (a whole number of units from 1), --checkpoint and --resume
// (file names). Catching signals goes with --checkpoint, and so does the default interval.
// Sets error, with one line naming the option, for a value it refuses and for
// --checkpoint-every without --checkpoint.
LongRunOptions read_long_run_options(const CommandOptions& options, const LongRunWords& words,
                                     std::string& error);

}  // namespace mining
