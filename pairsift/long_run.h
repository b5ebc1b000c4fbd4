// The options of a long pairsift run: bounds on the sides of a set pair, attributes left
// out, a time limit or a count of starting pairs to stop after, checkpoints and resuming
// from one. The unit a run commits, stops after and resumes from is a starting pair with
// its whole subtree.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "engine/checkpoint_file.h"
#include "engine/command_options.h"
#include "engine/long_run_options.h"
#include "engine/result_list.h"
#include "engine/search_stop.h"
#include "pairsift/sift_context.h"

namespace mining {
class AttributeNames;
}  // namespace mining

namespace pairsift {

using LongRunOptions = mining::LongRunOptions;
using mining::kDefaultCheckpointSeconds;

// The long-run options of the command line (see mining::read_long_run_options), its error
// lines counting starting pairs.
LongRunOptions long_run_options(const mining::CommandOptions& options, std::string& error);

// The header of the run's checkpoints: the program, its version and the settings that
// shape the results (the positional arguments as given, the input and search options,
// --max-x, --max-y, --exclude, and the checksums of the input and of the --left file).
mining::CheckpointHeader checkpoint_header(const mining::CommandOptions& options,
                                           const LongRunOptions& long_run,
                                           const mining::FileDigest& input,
                                           const mining::FileDigest* left);

// The attribute numbers the items of --exclude stand for (ascending, each once), among
// attribute_count attributes: by name when names are given (a name first, then a number),
// else by number. Throws InputError naming the option and the item for one that is no
// attribute of file.
std::vector<int> resolve_exclusions(const std::vector<std::string>& items, int attribute_count,
                                    const mining::AttributeNames* names, const std::string& file);

// Marks the attributes numbered in excluded (and present in some row) as taking part in no
// set pair, and sets the bounds of the sides. The context must be indexed.
void apply_search_limits(SiftContext& s, const std::vector<int>& excluded, int max_x,
                         int max_y);

// The line that says where the search stopped (starting pairs committed of the total) and
// how to go on from there.
std::string stop_line(const mining::SearchStop& stop, long long committed, long long total,
                      const LongRunOptions& long_run, bool checkpoint_written);

// The committed state of a search, as the body of a checkpoint: the units committed, the
// set pairs valued, the offset of the console text, the attributes excluded, the best values
// per set size and the result list. Not the table: a resumed run reads it again.
struct SiftCheckpoint {
  std::int64_t units_committed = 0;
  std::int64_t unit_total = 0;
  std::int64_t sets_evaluated = 0;
  std::uint64_t console_bytes = 0;
  std::vector<int> excluded;  // attribute numbers
  BestBySize best_by_size;
  std::vector<mining::ResultRecord> results;
};

// The body for the context as it stands after its last committed unit.
std::string encode_sift_state(const SiftContext& s, const std::vector<int>& excluded,
                              std::uint64_t console_bytes);

// The state in body, or nothing with error set to what is wrong with it.
std::optional<SiftCheckpoint> decode_sift_state(std::string_view body, std::string& error);

// Once the search is set up: puts the state into the context and tells the search how many
// units to pass over. Throws InputError when it does not fit the run (other exclusions,
// another number of starting pairs, a result beyond the list's capacity).
void restore_sift_state(const SiftCheckpoint& state, const std::vector<int>& excluded,
                        SiftContext& s, SiftControl& control);

// Takes the checksum of the input (argument 1, which must be a regular file, read again by a
// resumed run) and of the --left file into header, and with --resume reads the checkpoint
// to resume from, checks it against header and decodes it into resumed. Returns one error
// line naming what is wrong, or an empty text.
std::string prepare_checkpoints(const mining::CommandOptions& options,
                                const std::string& left_file, const LongRunOptions& long_run,
                                mining::CheckpointHeader& header,
                                std::optional<SiftCheckpoint>& resumed);

// Writes the help lines of these options.
void write_long_run_help(std::ostream& out);

// Passes what is written on to a target stream, except the first `skip` bytes: a resumed run
// writes its console text from the start, and the part a stopped run wrote already is
// dropped, so that the two join into the text of one run.
class SkippingBuffer : public std::streambuf {
 public:
  SkippingBuffer(std::ostream& target, std::uint64_t skip) : target_(target), skip_(skip) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::ostream& target_;
  std::uint64_t skip_;
};

class SkippingStream : public std::ostream {
 public:
  SkippingStream(std::ostream& target, std::uint64_t skip)
      : std::ostream(&buffer_), buffer_(target, skip) {}

 private:
  SkippingBuffer buffer_;
};

}  // namespace pairsift
