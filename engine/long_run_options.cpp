// Reading the options of a long search.
#include "engine/long_run_options.h"

#include <optional>

#include "engine/column_lookup.h"
#include "engine/duration.h"
#include "engine/input_error.h"

namespace mining {

namespace {

// A whole number from 1 up to limit for option name, or 0 with error set.
long long positive_count(const CommandOptions& options, const std::string& name,
                         long long limit, const std::string& what, std::string& error) {
  const std::string text = options.value_or(name, "");
  const std::optional<long long> n = whole_number(text);
  if (!n || *n < 1 || *n > limit) {
    // An error found earlier stays, so the user sees the first one; the 0 returned cannot be
    // mistaken for a count, as counts start at 1.
    if (error.empty()) {
      error = "option --" + name + ": expected " + what + ", a whole number from 1 to " +
              std::to_string(limit) + ", got \"" + printable_excerpt(text) + "\"";
    }
    return 0;
  }
  return *n;
}

// Empty items are kept for the caller to reject: "3,,5" gives "3", "" and "5", and an empty text
// gives one empty item, not an empty list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                  : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

}  // namespace

// Reads on after an error, keeping only the first message, so error must come in empty and be
// checked before the result is used. Options not given leave their fields at the defaults of
// LongRunOptions.
LongRunOptions read_long_run_options(const CommandOptions& options, const LongRunWords& words,
                                     std::string& error) {
  LongRunOptions run;
  // 2^30 fits an int, so the casts of the two side limits below lose nothing.
  constexpr long long kMaxSide = 1 << 30;
  if (options.has("max-x")) {
    run.max_x = static_cast<int>(positive_count(
        options, "max-x", kMaxSide, std::string("the most X attributes of a ") + words.side_of,
        error));
  }
  if (options.has("max-y")) {
    run.max_y = static_cast<int>(positive_count(
        options, "max-y", kMaxSide, std::string("the most Y attributes of a ") + words.side_of,
        error));
  }
  if (options.has("exclude")) {
    run.exclude = split_list(options.value_or("exclude", ""));
    for (const std::string& item : run.exclude) {
      if (item.empty() && error.empty()) {
        error = "option --exclude: expected attribute numbers or names separated by commas, "
                "got \"" + printable_excerpt(options.value_or("exclude", "")) +
                "\" (an empty item)";
      }
    }
  }
  if (options.has("stop-after")) {
    run.stop.stop_after = positive_count(options, "stop-after", 1LL << 62,
                                         std::string("the ") + words.units + " to commit before stopping", error);
  }
  if (options.has("time-limit")) {
    // A line of its own, so that a message from duration_option cannot replace an error already
    // found.
    std::string line;
    if (const auto seconds =
            duration_option("time-limit", options.value_or("time-limit", ""), line)) {
      run.stop.time_limit = *seconds;
    } else if (error.empty()) {
      error = line;
    }
  }
  // The name is stored even when empty; the tests of checkpoint_file below take an empty one as no
  // checkpoint.
  const auto file = [&](const char* name, std::string& into) {
    if (!options.has(name)) return;
    into = options.value_or(name, "");
    if (into.empty() && error.empty()) {
      error = std::string("option --") + name + ": needs a file name: --" + name + "=FILE";
    }
  };
  file("checkpoint", run.checkpoint_file);
  file("resume", run.resume_file);
  // Comes after the file names are read and before --checkpoint-every, whose value then replaces
  // the default interval; in the other order the default would overwrite what the user gave.
  if (!run.checkpoint_file.empty()) {
    run.stop.catch_signals = true;
    run.stop.checkpoint_every = kDefaultCheckpointSeconds;
  }
  if (options.has("checkpoint-every")) {
    std::string line;
    const auto seconds = duration_option(
        "checkpoint-every", options.value_or("checkpoint-every", ""), line);
    if (!seconds) {
      if (error.empty()) error = line;
    } else if (run.checkpoint_file.empty()) {
      // With an empty --checkpoint= the error about the missing file name is already set and
      // stays.
      if (error.empty()) {
        error = "option --checkpoint-every: there is no checkpoint to keep; give "
                "--checkpoint=FILE as well";
      }
    } else {
      run.stop.checkpoint_every = *seconds;
    }
  }
  return run;
}

}  // namespace mining
