// Options of a long pairmerge run.
#include "pairmerge/long_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ostream>

#include "engine/attribute_names.h"
#include "engine/checkpoint_body.h"
#include "engine/column_lookup.h"
#include "engine/input_error.h"
#include "engine/long_run_options.h"
#include "engine/version.h"

namespace pairmerge {

// Turns the options of a run into what a long search needs: the settings its checkpoints carry,
// the numbers of excluded attributes, the state to resume from and the line that reports a stop.
// The options are read first, because checkpoint_header takes the side bounds from them.
// prepare_checkpoints digests the input, builds that header and only then opens a checkpoint to
// resume. Bad options and checkpoints are reported as text, whereas resolve_exclusions throws.
LongRunOptions long_run_options(const mining::CommandOptions& options, std::string& error) {
  return mining::read_long_run_options(options, {"pair", "pairs"}, error);
}

mining::CheckpointHeader checkpoint_header(const mining::CommandOptions& options,
                                           const LongRunOptions& long_run,
                                           const mining::FileDigest& input) {
  mining::CheckpointHeader header;
  header.program = "pairmerge";
  header.version = mining::kVersion;
  auto& s = header.settings;
  // Entry 0 of positional is not counted, but it must exist: the size is unsigned, so subtracting
  // 1 from an empty list would wrap to a huge count.
  const std::size_t arguments = options.positional.size() - 1;
  s.emplace_back("the number of arguments", std::to_string(arguments));
  for (std::size_t k = 1; k <= arguments; ++k) {
    s.emplace_back("argument " + std::to_string(k), options.positional[k]);
  }
  // Defaults are written out, so a command without --format and one with --format=table give the
  // same header.
  s.emplace_back("--format", options.value_or("format", "table"));
  s.emplace_back("--weight", options.value_or("weight", ""));
  s.emplace_back("--missing", options.value_or("missing", "error"));
  // A bound of zero or less means no bound and is stored as "none"; a bound of 3 is stored as "3".
  const auto bound = [](int k) { return k > 0 ? std::to_string(k) : std::string("none"); };
  s.emplace_back("--max-x", bound(long_run.max_x));
  s.emplace_back("--max-y", bound(long_run.max_y));
  s.emplace_back("--exclude", options.value_or("exclude", ""));
  s.emplace_back("the input's checksum",
                 mining::digest_text(input));
  return header;
}

std::vector<int> resolve_exclusions(const std::vector<std::string>& items, int attribute_count,
                                    const mining::AttributeNames* names,
                                    const std::string& file) {
  std::vector<std::string> columns;
  if (names != nullptr) {
    for (int a = 0; a < attribute_count; ++a) columns.push_back(names->name(a));
  }
  std::vector<int> excluded;
  for (const std::string& item : items) {
    std::optional<int> a;
    // Without names only a whole number from 0 to attribute_count - 1 is taken: with 5 attributes
    // "4" resolves, while "5" leaves a empty and ends in the error below.
    if (names != nullptr) {
      a = mining::find_column(columns, item);
    } else if (const auto n = mining::whole_number(item); n && *n >= 0 && *n < attribute_count) {
      a = static_cast<int>(*n);
    }
    if (!a) {
      std::string line = "option --exclude: \"" + mining::printable_excerpt(item) +
                         "\" is not an attribute of " + file;
      // An item that reads as a number is answered with the valid range even when names exist;
      // only other items get the closest names.
      if (mining::whole_number(item) || names == nullptr) {
        line += ", which has attributes 0 to " + std::to_string(attribute_count - 1);
      } else {
        line += "; " + mining::closest_names_phrase(columns, item);
      }
      throw mining::InputError(line);
    }
    excluded.push_back(*a);
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first: 3, 1, 3 becomes
  // 1, 3. An attribute given once by name and once by number is also kept once.
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  return excluded;
}

std::string stop_line(const mining::SearchStop& stop, long long committed, double total,
                      const LongRunOptions& long_run, bool checkpoint_written) {
  std::string line = "search stopped ";
  switch (stop.reason()) {
    case mining::StopReason::kTimeLimit:
      line += "at the time limit ";
      break;
    case mining::StopReason::kSignal:
      switch (stop.signal_number()) {
        case SIGINT:
          line += "by SIGINT ";
          break;
        case SIGHUP:
          line += "by SIGHUP ";
          break;
        case SIGTERM:
          line += "by SIGTERM ";
          break;
        default:
          line += "by signal " + std::to_string(stop.signal_number()) + " ";
      }
      break;
    // Other reasons add no words, so the line then reads "search stopped after ...".
    default:
      break;
  }
  // The total is a double because a pair count can outgrow the integer types. "%.0f" prints it
  // without decimals or exponent, and snprintf cuts a longer text to the buffer.
  char total_text[64];
  std::snprintf(total_text, sizeof total_text, "%.0f", total);
  line += "after " + std::to_string(committed) + " of " + total_text + " pairs; ";
  // The three endings depend on this order: when nothing was written, a checkpoint file name means
  // that the write failed, and an empty name means that none was asked for.
  if (checkpoint_written) {
    line += "to go on, run the same command with --resume=" +
            mining::printable_excerpt(long_run.checkpoint_file) +
            " (and any --checkpoint in another file)";
  } else if (!long_run.checkpoint_file.empty()) {
    line += "its checkpoint could not be written, so the run cannot go on from here";
  } else {
    line += "no checkpoint was kept (--checkpoint=FILE keeps one to go on from)";
  }
  return line;
}

std::string prepare_checkpoints(const mining::CommandOptions& options,
                                const LongRunOptions& long_run, mining::CheckpointHeader& header,
                                std::optional<MergeState>& resumed) {
  const std::string input = options.positional[1];
  // The error lines about the input name the option that made the digest necessary; --resume wins
  // when both are given.
  const std::string option = long_run.resume_file.empty() ? "--checkpoint" : "--resume";
  struct stat status {};
  // This test comes before the digest, because reading a pipe to its end would leave nothing for
  // the table reader. A failing stat is let through, so a missing file is reported by the digest
  // step as one that cannot be read.
  if (stat(input.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return "option " + option + ": argument 1 (input_file) " +
           mining::printable_excerpt(input) +
           " is no regular file, and a checkpoint needs an input that can be read again";
  }
  const std::optional<mining::FileDigest> digest = mining::file_digest(input);
  if (!digest) {
    return "option " + option + ": cannot read argument 1 (input_file) " +
           mining::printable_excerpt(input);
  }
  // The header must be complete before read_checkpoint, which gets it to compare with the file's
  // own. It is also filled when nothing is resumed, since the caller needs it for the checkpoints
  // it writes.
  header = checkpoint_header(options, long_run, *digest);
  if (long_run.resume_file.empty()) return {};
  std::string error;
  const std::optional<std::string> body =
      mining::read_checkpoint(long_run.resume_file, header, error);
  if (!body) return "option --resume: " + error;
  // A checkpoint that passes the header check can still hold a body that does not decode; resumed
  // is then empty and the text from the decoder goes into the error line.
  resumed = decode_merge_state(*body, error);
  if (!resumed) {
    return "option --resume: checkpoint " + mining::printable_excerpt(long_run.resume_file) +
           " is damaged: " + error;
  }
  return {};
}

// The default interval and the exit status are literals in this text, so a change to either
// elsewhere has to be repeated here.
void write_long_run_help(std::ostream& out) {
  out << "Long runs (see also the README):\n"
         "  --max-x=K         evaluate only pairs whose X side has at most K attributes (in\n"
         "                    the order of the full search; the others cost nothing)\n"
         "  --max-y=K         the same for the Y side\n"
         "  --exclude=LIST    attributes, by number or (with a header or --names) by name,\n"
         "                    separated by commas, that take part in no pair\n"
         "  --time-limit=D    stop after D of search time at the next committed pair: the\n"
         "                    reports are written from the results so far, one line on\n"
         "                    standard error says where and how to go on, exit status 3.\n"
         "                    D: whole numbers with a unit, d h m or s, largest first: 90s,\n"
         "                    45m, 8h, 1h30m\n"
         "  --stop-after=N    the same after N pairs committed by this run (reproducible)\n"
         "  --checkpoint=FILE keep the committed state of the search in FILE: at a stop, on\n"
         "                    SIGINT, SIGTERM or SIGHUP (then the run ends as the signal\n"
         "                    ends it) and every --checkpoint-every; replaced whole\n"
         "  --checkpoint-every=D\n"
         "                    time between two checkpoints (default 10m)\n"
         "  --resume=FILE     go on from the checkpoint FILE of the same command: reports\n"
         "                    and joined standard output as one run would write them;\n"
         "                    a --checkpoint beside it names another file\n";
}

}  // namespace pairmerge
