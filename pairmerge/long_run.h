// The options of a long pairmerge run: bounds on the sides of a pair, attributes left out,
// a time limit or a count of pairs to stop after, checkpoints and resuming from one.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/checkpoint_file.h"
#include "engine/command_options.h"
#include "engine/long_run_options.h"
#include "engine/search_stop.h"
#include "pairmerge/merge_checkpoint.h"

namespace mining {
class AttributeNames;
}  // namespace mining

namespace pairmerge {

using LongRunOptions = mining::LongRunOptions;
using mining::kDefaultCheckpointSeconds;

// The long-run options of the command line (see mining::read_long_run_options), its error
// lines counting pairs.
LongRunOptions long_run_options(const mining::CommandOptions& options, std::string& error);

// The header of the run's checkpoints: the program, its version and the settings that
// shape the results (the positional arguments as given, --format, --weight, --missing,
// --max-x, --max-y, --exclude, and the input's checksum and size).
mining::CheckpointHeader checkpoint_header(const mining::CommandOptions& options,
                                           const LongRunOptions& long_run,
                                           const mining::FileDigest& input);

// The attributes the items of --exclude stand for (ascending, each once), among
// attribute_count attributes: by name when names are given (a name first, then a number,
// as the columns of the arguments are found), else by number. Throws InputError naming the
// option and the item for one that is no attribute of file.
std::vector<int> resolve_exclusions(const std::vector<std::string>& items, int attribute_count,
                                    const mining::AttributeNames* names, const std::string& file);

// The line that says where the search stopped (pairs committed of the total) and how to go
// on from there.
std::string stop_line(const mining::SearchStop& stop, long long committed, double total,
                      const LongRunOptions& long_run, bool checkpoint_written);

// Takes the checksum of the input (argument 1, which must be a regular file, read again
// by a resumed run) into header, the header of the run's checkpoints, and with --resume
// reads the checkpoint to resume from, checks it against header and decodes its state into
// resumed. Returns one error line naming what is wrong, or an empty text.
std::string prepare_checkpoints(const mining::CommandOptions& options,
                                const LongRunOptions& long_run, mining::CheckpointHeader& header,
                                std::optional<MergeState>& resumed);

// Writes the help lines of these options.
void write_long_run_help(std::ostream& out);

}  // namespace pairmerge
