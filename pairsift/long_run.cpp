// Options, checkpoints and console text of a long pairsift run.
#include "pairsift/long_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ostream>

#include "engine/attribute_names.h"
#include "engine/checkpoint_body.h"
#include "engine/column_lookup.h"
#include "engine/input_error.h"
#include "engine/long_run_options.h"
#include "engine/version.h"

namespace pairsift {

// Handles what a search needs to stop and go on later. prepare_checkpoints digests the input
// files, builds the header of settings and, for a resume, reads and decodes the stored body;
// restore_sift_state then checks that state against the search and copies it in. The search must
// be set up by then, since its unit total and the capacity of its candidate record are what the
// state is checked against. encode_sift_state and decode_sift_state have to agree field by field,
// so a change to one needs the same change in the other.
LongRunOptions long_run_options(const mining::CommandOptions& options, std::string& error) {
  return mining::read_long_run_options(options, {"set pair", "starting pairs"}, error);
}

mining::CheckpointHeader checkpoint_header(const mining::CommandOptions& options,
                                           const LongRunOptions& long_run,
                                           const mining::FileDigest& input,
                                           const mining::FileDigest* left) {
  mining::CheckpointHeader header;
  header.program = "pairsift";
  header.version = mining::kVersion;
  auto& s = header.settings;
  // Entry 0 of positional is left out, so the numbers match those in messages, where argument 1 is
  // the input file. positional must not be empty, or the unsigned subtraction wraps around.
  const std::size_t arguments = options.positional.size() - 1;
  s.emplace_back("the number of arguments", std::to_string(arguments));
  for (std::size_t k = 1; k <= arguments; ++k) {
    s.emplace_back("argument " + std::to_string(k), options.positional[k]);
  }
  // An option that was not given is entered with an empty value, so the header has the same
  // entries in the same order whichever options are used.
  for (const char* name : {"format", "separator", "left", "names", "grow", "rank"}) {
    s.emplace_back(std::string("--") + name, options.value_or(name, ""));
  }
  // A bound of 0 or less is entered as "none", a bound of 3 as "3".
  const auto bound = [](int k) { return k > 0 ? std::to_string(k) : std::string("none"); };
  s.emplace_back("--max-x", bound(long_run.max_x));
  s.emplace_back("--max-y", bound(long_run.max_y));
  // This is the text as typed, so 1,2 and 2,1 make different headers although resolve_exclusions
  // gives the same list for both.
  s.emplace_back("--exclude", options.value_or("exclude", ""));
  // The arguments hold only the file's name. The checksum ties the header to its contents, so an
  // input edited under the same name gives another header.
  s.emplace_back("the input's checksum", mining::digest_text(input));
  s.emplace_back("the --left file's checksum", left != nullptr ? mining::digest_text(*left) : "none");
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
    // When there are names, find_column alone decides, and the number branch is for runs without
    // them. There the value is compared with attribute_count before the cast, so a number too
    // large for int cannot turn into a valid attribute.
    if (names != nullptr) {
      a = mining::find_column(columns, item);
    } else if (const auto n = mining::whole_number(item); n && *n >= 0 && *n < attribute_count) {
      a = static_cast<int>(*n);
    }
    if (!a) {
      std::string line = "option --exclude: \"" + mining::printable_excerpt(item) +
                         "\" is not an attribute of " + file;
      // Tested first, because the range in the next branch would read "0 to -1". With five
      // attributes, the item 9 gets "attributes 0 to 4".
      if (attribute_count == 0) {
        line += ", which has none";
      } else if (mining::whole_number(item) || names == nullptr) {
        line += ", which has attributes 0 to " + std::to_string(attribute_count - 1);
      } else {
        line += "; " + mining::closest_names_phrase(columns, item);
      }
      throw mining::InputError(line);
    }
    excluded.push_back(*a);
  }
  // The list 3,1,3 becomes 1, 3. restore_sift_state compares such lists entry by entry, so the
  // order and repeats must not matter by then.
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  return excluded;
}

void apply_search_limits(SiftContext& s, const std::vector<int>& excluded, int max_x,
                         int max_y) {
  s.sift.max_x = max_x;
  s.sift.max_y = max_y;
  // Left empty when no excluded attribute has an id. Otherwise it holds one flag per id, not per
  // attribute number, and is allocated at the first id found.
  s.sift.excluded.clear();
  for (int a : excluded) {
    const int id = s.ids.id_of(a);
    if (id < 0) continue;  // present in no row: it takes part in no pair anyway
    if (s.sift.excluded.empty()) s.sift.excluded.assign(static_cast<std::size_t>(s.ids.id_count()), 0);
    s.sift.excluded[static_cast<std::size_t>(id)] = 1;
  }
}

std::string stop_line(const mining::SearchStop& stop, long long committed, long long total,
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
    // Other reasons add no words, and the line reads "search stopped after 5 of 20 starting
    // pairs".
    default:
      break;
  }
  line += "after " + std::to_string(committed) + " of " + std::to_string(total) +
          " starting pairs; ";
  // The flag is tested before the file name, because a name alone does not show that the
  // checkpoint was written. Only a written one may be offered for --resume.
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

std::string encode_sift_state(const SiftContext& s, const std::vector<int>& excluded,
                              std::uint64_t console_bytes) {
  mining::ByteWriter out;
  out.i64(s.units_committed);
  out.i64(s.unit_total);
  out.i64(s.sets_evaluated);
  out.u64(console_bytes);
  mining::put_int_list(out, excluded, 0, excluded.size());
  const BestBySize& best = s.best_by_size;
  // The rows can differ in length, so each is preceded by its own count: a row with the values a,
  // b and a row with c are written as 2, 2, a, b, 1, c.
  out.u32(static_cast<std::uint32_t>(best.x_sizes()));
  for (int x = 0; x < best.x_sizes(); ++x) {
    out.u32(static_cast<std::uint32_t>(best.y_sizes(x)));
    for (int y = 0; y < best.y_sizes(x); ++y) out.f64(best.get(x, y));
  }
  mining::put_results(out, s.result_list);
  return out.take();
}

std::optional<SiftCheckpoint> decode_sift_state(std::string_view body, std::string& error) {
  mining::ByteReader in(body);
  SiftCheckpoint state;
  state.units_committed = in.i64();
  state.unit_total = in.i64();
  state.sets_evaluated = in.i64();
  state.console_bytes = in.u64();
  state.excluded = mining::get_int_list(in);
  // The 4 and the 8 are the bytes of what follows per entry: a row has at least its own 32-bit
  // count, and a value is a 64-bit number.
  const std::uint32_t xs = in.count(4);
  // Stops at the first failed read, so that a damaged count does not keep the loop running over a
  // reader that has nothing more to give.
  for (std::uint32_t x = 0; x < xs && in.ok(); ++x) {
    const std::uint32_t ys = in.count(8);
    for (std::uint32_t y = 0; y < ys; ++y) {
      state.best_by_size.set(static_cast<int>(x), static_cast<int>(y), in.f64());
    }
  }
  state.results = mining::get_results(in);
  // The reads above are not checked one by one but judged together here. Bytes left over are
  // refused as well as missing ones. Committed may equal the total, as 20 of 20, but not pass it.
  if (!in.ok() || !in.at_end() || state.units_committed < 0 || state.unit_total < 0 ||
      state.units_committed > state.unit_total || state.sets_evaluated < 0) {
    error = "its search state does not read as one";
    return std::nullopt;
  }
  return state;
}

void restore_sift_state(const SiftCheckpoint& state, const std::vector<int>& excluded,
                        SiftContext& s, SiftControl& control) {
  // Throws, so no statement after a call to it runs and the checks below need no else.
  const auto refuse = [](const std::string& what) {
    throw mining::InputError("the checkpoint does not fit this run: " + what);
  };
  // Both lists have to come from resolve_exclusions, sorted and without repeats, for this
  // comparison to mean the same set of attributes.
  if (state.excluded != excluded) refuse("it was written for other excluded attributes");
  if (state.unit_total != s.unit_total) {
    refuse("it was written for a search of " + std::to_string(state.unit_total) +
           " starting pairs, this one has " + std::to_string(s.unit_total));
  }
  mining::ResultList& list = s.result_list;
  if (static_cast<std::int64_t>(state.results.size()) > list.number_of_result) {
    refuse("it holds more results than number_of_result");
  }
  // Every record of the list has the capacity of the candidate's.
  const int left = static_cast<int>(list.candidate.x_attrs.size());
  const int right = static_cast<int>(list.candidate.y_attrs.size());
  for (std::size_t i = 0; i < state.results.size(); ++i) {
    const mining::ResultRecord& from = state.results[i];
    // A side needs at least one attribute, and no more than the records allocated below have room
    // for.
    if (from.x_size < 1 || from.y_size < 1 || from.x_size > left || from.y_size > right) {
      refuse("a result has more attributes than the run's set pairs can hold");
    }
    // Records already in the list are reused. i rises by one per round, so a single new record is
    // enough to make results[i] exist.
    if (list.results.size() <= i) {
      list.results.emplace_back();
      list.results.back().allocate(left, right);
    }
    list.results[i].copy_from(from);
  }
  // Set only after each record has passed, so a refusal partway leaves the count as it was.
  list.result_count = static_cast<int>(state.results.size());
  s.best_by_size = state.best_by_size;
  s.sets_evaluated = state.sets_evaluated;
  s.units_committed = state.units_committed;
  // s and control have to carry the same number of committed starting pairs, so both are set here
  // from the one state.
  control.resume_units = state.units_committed;
}

std::string prepare_checkpoints(const mining::CommandOptions& options,
                                const std::string& left_file, const LongRunOptions& long_run,
                                mining::CheckpointHeader& header,
                                std::optional<SiftCheckpoint>& resumed) {
  const std::string input = options.positional[1];
  // With both options given, the messages name --resume.
  const std::string option = long_run.resume_file.empty() ? "--checkpoint" : "--resume";
  struct stat status {};
  // Comes before the digest, because reading a pipe to its end would use up the input. If stat
  // itself fails, the digest below reports the file as unreadable.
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
  std::optional<mining::FileDigest> left;
  if (!left_file.empty()) {
    left = mining::file_digest(left_file);
    if (!left) {
      return "option " + option + ": cannot read the --left file " +
             mining::printable_excerpt(left_file);
    }
  }
  // Filled before the return for runs without --resume, so the caller has the header in both
  // cases. A null left digest is entered as "none".
  header = checkpoint_header(options, long_run, *digest, left ? &*left : nullptr);
  // An empty string means success. resumed is left as it was, so the caller can tell a new run
  // from a resumed one if it passed in an empty optional.
  if (long_run.resume_file.empty()) return {};
  std::string error;
  // The header built from this command goes in with the file name, so it must be complete before
  // this call.
  const std::optional<std::string> body =
      mining::read_checkpoint(long_run.resume_file, header, error);
  if (!body) return "option --resume: " + error;
  resumed = decode_sift_state(*body, error);
  if (!resumed) {
    return "option --resume: checkpoint " + mining::printable_excerpt(long_run.resume_file) +
           " is damaged: " + error;
  }
  return {};
}

void write_long_run_help(std::ostream& out) {
  // Option names, defaults and the exit status are plain text here, so a change to any of them has
  // to be repeated in this text.
  out << "Long runs (see also the README); a unit is a starting pair with its whole subtree:\n"
         "  --max-x=K         grow no X side past K attributes (starting pairs are 1x1)\n"
         "  --max-y=K         the same for the Y side\n"
         "  --exclude=LIST    attributes, by number or (with item names or --names) by name,\n"
         "                    separated by commas, that take part in no set pair; they still\n"
         "                    count in n and keep the numbers of the others\n"
         "  --time-limit=D    stop after D of search time at the next committed starting\n"
         "                    pair: the reports are written from the results so far, one\n"
         "                    line on standard error says where and how to go on, exit\n"
         "                    status 3. D: whole numbers with a unit, d h m or s, largest\n"
         "                    first: 90s, 45m, 8h, 1h30m\n"
         "  --stop-after=N    the same after N starting pairs committed by this run\n"
         "                    (reproducible)\n"
         "  --checkpoint=FILE keep the committed state of the search in FILE: at a stop, on\n"
         "                    SIGINT, SIGTERM or SIGHUP (then the run ends as the signal\n"
         "                    ends it) and every --checkpoint-every; replaced whole\n"
         "  --checkpoint-every=D\n"
         "                    time between two checkpoints (default 10m)\n"
         "  --resume=FILE     go on from the checkpoint FILE of the same command: reports\n"
         "                    and joined standard output as one run would write them;\n"
         "                    a --checkpoint beside it names another file\n";
}

SkippingBuffer::int_type SkippingBuffer::overflow(int_type c) {
  // End of file stands for no character at all. not_eof turns it into a value that reports
  // success, since returning it unchanged would signal a failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  // Single characters take the same way as longer text, so they too are counted against skip_.
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize SkippingBuffer::xsputn(const char* text, std::streamsize count) {
  std::streamsize from = 0;
  if (skip_ > 0) {
    // With skip_ at 5, a text of 8 characters loses its first 5 and the last 3 are written. A text
    // of 3 is dropped whole and leaves skip_ at 2.
    from = static_cast<std::streamsize>(std::min<std::uint64_t>(skip_, static_cast<std::uint64_t>(count)));
    skip_ -= static_cast<std::uint64_t>(from);
  }
  if (from < count) {
    target_.write(text + from, count - from);
    // A short count is how a stream buffer reports failure: overflow turns it into end of file,
    // and an output stream sets its bad bit.
    if (!target_) return 0;
  }
  // Skipped characters count as written. Returning only the number passed on would make the stream
  // above take the skipping for an error.
  return count;
}

int SkippingBuffer::sync() {
  // Flushes the target even while text is still being skipped, and leaves skip_ alone.
  target_.flush();
  return target_ ? 0 : -1;
}

}  // namespace pairsift
