// Problem, chunks and pair outcomes in byte form, and the distributed pair search.
#include "pairmerge/pair_transfer.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>

#include "engine/input_error.h"
#include "engine/table_transfer.h"
#include "engine/transport.h"
#include "engine/value_domains.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// Kinds of an outcome in a chunk's result.
constexpr unsigned char kBestOnly = 0;
// Outcomes follow one another in a result with no lengths or sets between them, so this leading
// byte alone tells the reader what comes next. After kBestOnly that is the best mi and nothing
// more.
constexpr unsigned char kWhole = 1;

// Chunks handed out and not yet committed, per evaluating thread of the run.
constexpr std::size_t kChunksInFlightPerThread = 4;
// The most pairs of one chunk: enough that a message carries many pairs of a small table.
constexpr std::size_t kMaxPairsPerChunk = 64;
// Chunks a thread of the run gets of the search at least, while chunks hold one pair or more.
constexpr std::size_t kChunksPerThreadShare = 8;

std::uint64_t to_u64(std::size_t n) { return static_cast<std::uint64_t>(n); }

// The list goes out whole, entry 0 included, which lets get_counted compare the stated size with
// the entries that arrived.
void put_counted(mining::ByteWriter& out, const std::vector<int>& set) { out.put_list(set); }

std::vector<int> get_counted(mining::ByteReader& in) {
  std::vector<int> set;
  in.get_list(set);
  // {2, 5, 7} passes, as 2 is 3 - 1, and so does {0}, the mark for a start at the first pair. The
  // test for an empty list has to come first, since set[0] does not exist there.
  if (set.empty() || set[0] != static_cast<int>(set.size()) - 1) {
    throw mining::InputError("a message of the run holds a broken attribute set");
  }
  return set;
}

// Reads one outcome as encode_outcome wrote it, but the pair's sets; true when whole.
bool decode_outcome(mining::ByteReader& in, PairOutcome& outcome) {
  // The reads follow the order of the writes in encode_outcome; a field added or moved there must
  // be added or moved here too.
  const auto kind = in.get<unsigned char>();
  outcome.best_cell_mi = in.get<double>();
  if (kind == kBestOnly) {
    // These two values are not sent because the short form is chosen only when they hold. The cell
    // fields are left as they were, so after a false return they may still describe an earlier
    // pair and must not be read.
    outcome.plain_offers = false;
    outcome.standard_text = true;
    return false;
  }
  outcome.plain_offers = in.get<unsigned char>() != 0;
  outcome.standard_text = in.get<unsigned char>() != 0;
  if (outcome.standard_text) {
    outcome.text.clear();
  } else {
    outcome.text = in.get_text();
  }
  // Only the form that cell_bytes names is read. The other may keep an earlier pair's rows, which
  // does no harm because cell() looks at the named form alone.
  outcome.cell_bytes = in.get<unsigned char>();
  if (outcome.cell_bytes == 4) {
    in.get_list(outcome.cell_of_row);
  } else if (outcome.cell_bytes == 1 || outcome.cell_bytes == 2) {
    in.get_list(outcome.packed_cells);
  } else {
    throw mining::InputError("a message of the run holds a broken pair outcome");
  }
  in.get_list(outcome.cell_sums);
  in.get_list(outcome.cell_excluded);
  outcome.bounds_by_interval = in.get<unsigned char>() != 0;
  if (outcome.bounds_by_interval) {
    const std::size_t width = static_cast<std::size_t>(in.get<std::uint64_t>());
    // The caller must have set x and y already: 2 X and 3 Y attributes ask for a width of 5. The
    // comparison comes before the resizing, so a wrong width never sizes the vectors.
    if (width != static_cast<std::size_t>(outcome.x[0] + outcome.y[0])) {
      throw mining::InputError("a message of the run holds a broken pair outcome");
    }
    outcome.interval_of_value.resize(width);
    outcome.interval_low.resize(width);
    outcome.interval_high.resize(width);
    for (std::size_t p = 0; p < width; ++p) {
      in.get_list(outcome.interval_of_value[p]);
      in.get_list(outcome.interval_low[p]);
      in.get_list(outcome.interval_high[p]);
    }
  } else {
    in.get_list(outcome.cell_low);
    in.get_list(outcome.cell_high);
  }
  return true;
}

// One pair of the leader's chunks: its sets, kept for the commit.
struct ChunkPair {
  // Both are counted lists. Results do not carry the sets, so the commit takes them from here.
  std::vector<int> x;
  std::vector<int> y;
};

}  // namespace

// Checks that every index the outcome carries falls inside the list it points into: rows into
// cells, then distinct values into intervals. It relies on o.x and o.y being set, and throws
// InputError at the first mismatch.
void check_outcome(const MergeProblem& problem, const PairOutcome& o) {
  const auto broken = [] {
    throw mining::InputError("a message of the run holds a broken pair outcome");
  };
  const std::size_t rows = static_cast<std::size_t>(problem.table.row_count);
  const std::size_t cells = o.cell_sums.size();
  if (o.cell_excluded.size() != cells) broken();
  // With 1000 rows, cell_bytes 2 asks for 2000 packed bytes. This has to precede the loop over the
  // rows, because cell() reads without checking bounds.
  if (o.cell_bytes == 4 ? o.cell_of_row.size() != rows
                        : o.packed_cells.size() != rows * static_cast<std::size_t>(o.cell_bytes)) {
    broken();
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const int c = o.cell(static_cast<int>(r));
    if (c < 0 || static_cast<std::size_t>(c) >= cells) broken();
  }
  const std::size_t m = static_cast<std::size_t>(o.x[0]);
  const std::size_t width = m + static_cast<std::size_t>(o.y[0]);
  if (!o.bounds_by_interval) {
    // One bound per attribute and cell: 3 attributes and 10 cells make 30 entries in each list.
    if (o.cell_low.size() != width * cells || o.cell_high.size() != width * cells) broken();
    return;
  }
  if (o.interval_of_value.size() != width || o.interval_low.size() != width ||
      o.interval_high.size() != width) {
    broken();
  }
  for (std::size_t p = 0; p < width; ++p) {
    // Positions count from 0 while entry 0 of each set is its size, hence the + 1. With m = 2,
    // positions 0 and 1 are x[1] and x[2], and position 2 is y[1].
    const int a = p < m ? o.x[p + 1] : o.y[p - m + 1];
    const std::size_t intervals = o.interval_low[p].size();
    if (o.interval_of_value[p].size() !=
            static_cast<std::size_t>(problem.domains.distinct_count[a]) ||
        o.interval_high[p].size() != intervals) {
      broken();
    }
    for (const int i : o.interval_of_value[p]) {
      if (i < 0 || static_cast<std::size_t>(i) >= intervals) broken();
    }
  }
}

// The value domains are not sent; decode_problem rebuilds them. The thread count is part of the
// message because that rebuilding, and the number of workers in serve_pairs, depend on it.
std::string encode_problem(const MergeProblem& problem, int threads) {
  std::string bytes;
  mining::ByteWriter out(bytes);
  out.put<int>(threads);
  mining::put_table(out, problem.table);
  const mining::AttributePartition& at = problem.attributes;
  out.put_list(at.right_attributes);
  out.put<int>(at.right_count);
  out.put_list(at.left_attributes);
  out.put<int>(at.left_count);
  out.put_list(at.categorical_attributes);
  out.put<int>(at.categorical_count);
  out.put<double>(problem.merging_threshold);
  out.put<int>(problem.start_left_index);
  out.put<int>(problem.max_x);
  out.put<int>(problem.max_y);
  out.put_list(problem.excluded);
  out.put_list(problem.interval_terms);
  return bytes;
}

// Reads the fields in the order encode_problem wrote them and returns the thread count. Leftover
// bytes are refused before the domains are built, so a message that does not match ends here with
// InputError.
int decode_problem(const std::string& bytes, MergeProblem& problem) {
  mining::ByteReader in(bytes);
  const int threads = in.get<int>();
  mining::get_table(in, mining::RowForm::kDense, problem.table);
  mining::AttributePartition& at = problem.attributes;
  in.get_list(at.right_attributes);
  at.right_count = in.get<int>();
  in.get_list(at.left_attributes);
  at.left_count = in.get<int>();
  in.get_list(at.categorical_attributes);
  at.categorical_count = in.get<int>();
  problem.merging_threshold = in.get<double>();
  problem.start_left_index = in.get<int>();
  problem.max_x = in.get<int>();
  problem.max_y = in.get<int>();
  in.get_list(problem.excluded);
  in.get_list(problem.interval_terms);
  if (!in.done()) throw mining::InputError("a message of the run holds a broken table");
  // The domains follow from the table and the partition as the set-up builds them.
  mining::build_value_domains(problem.table, problem.domains, threads);
  mining::normalise_domains(problem.domains);
  mining::order_gaps(problem.attributes, problem.domains);
  return threads;
}

// A chunk names its pairs by the pair before them and a count, so the message does not grow with
// the number of pairs. This works only while both ends enumerate with the same PairOrder over the
// same problem.
std::string encode_chunk(const PairChunk& chunk) {
  std::string bytes;
  mining::ByteWriter out(bytes);
  put_counted(out, chunk.after_x);
  put_counted(out, chunk.after_y);
  out.put<int>(chunk.count);
  out.put<unsigned char>(chunk.list_full ? 1 : 0);
  out.put<double>(chunk.lowest_mi);
  return bytes;
}

PairChunk decode_chunk(const std::string& bytes) {
  mining::ByteReader in(bytes);
  PairChunk chunk;
  chunk.after_x = get_counted(in);
  chunk.after_y = get_counted(in);
  chunk.count = in.get<int>();
  chunk.list_full = in.get<unsigned char>() != 0;
  chunk.lowest_mi = in.get<double>();
  // A negative count would make the loop of evaluate_chunk run no pair and return an empty result,
  // so it is refused here; zero passes.
  if (chunk.count < 0 || !in.done()) {
    throw mining::InputError("a message of the run holds a broken chunk");
  }
  return chunk;
}

void encode_outcome(const PairOutcome& outcome, const PairChunk& chunk, std::string& out) {
  mining::ByteWriter w(out);
  // As ResultList::admits: a full list takes only a mi above its lowest.
  const bool short_form = !outcome.plain_offers && outcome.standard_text && chunk.list_full &&
                          !(outcome.best_cell_mi > chunk.lowest_mi);
  w.put<unsigned char>(short_form ? kBestOnly : kWhole);
  w.put<double>(outcome.best_cell_mi);
  if (short_form) return;
  w.put<unsigned char>(outcome.plain_offers ? 1 : 0);
  w.put<unsigned char>(outcome.standard_text ? 1 : 0);
  if (!outcome.standard_text) w.put_text(outcome.text);
  w.put<unsigned char>(static_cast<unsigned char>(outcome.cell_bytes));
  if (outcome.cell_bytes == 4) {
    w.put_list(outcome.cell_of_row);
  } else {
    w.put_list(outcome.packed_cells);
  }
  w.put_list(outcome.cell_sums);
  w.put_list(outcome.cell_excluded);
  w.put<unsigned char>(outcome.bounds_by_interval ? 1 : 0);
  if (outcome.bounds_by_interval) {
    const std::size_t width = static_cast<std::size_t>(outcome.x[0] + outcome.y[0]);
    // The reader could work the width out from the sets; it is sent so that decode_outcome can
    // detect a result that belongs to another pair size.
    w.put<std::uint64_t>(to_u64(width));
    for (std::size_t p = 0; p < width; ++p) {
      w.put_list(outcome.interval_of_value[p]);
      w.put_list(outcome.interval_low[p]);
      w.put_list(outcome.interval_high[p]);
    }
  } else {
    w.put_list(outcome.cell_low);
    w.put_list(outcome.cell_high);
  }
}

void evaluate_chunk(const MergeProblem& problem, const std::string& chunk_bytes, int worker,
                    const PairEvaluate& evaluate, std::string& result) {
  const PairChunk chunk = decode_chunk(chunk_bytes);
  PairOrder order(problem);
  // A size of 0 means the chunk starts at the first pair. Otherwise entry 0 is stripped, as
  // resume_after takes bare attribute numbers: {2, 5, 7} becomes {5, 7}.
  if (chunk.after_x[0] > 0) {
    const std::vector<int> x(chunk.after_x.begin() + 1, chunk.after_x.end());
    const std::vector<int> y(chunk.after_y.begin() + 1, chunk.after_y.end());
    if (!order.resume_after(x, y)) {
      throw mining::InputError("a chunk of the run starts after no pair of its search");
    }
  }
  // encode_outcome appends, so anything the string held before would be read as the first pairs of
  // this chunk.
  result.clear();
  PairOutcome outcome;
  std::vector<int> x;
  std::vector<int> y;
  for (int i = 0; i < chunk.count; ++i) {
    // The sender drew this many pairs from its own order, so running out here means the two ends
    // do not enumerate the same search.
    if (!order.next(x, y)) throw mining::InputError("a chunk of the run runs past its search");
    evaluate(x, y, worker, outcome);
    encode_outcome(outcome, chunk, result);
  }
}

PairDistribution distribute_pairs(mining::Transport& transport, const MergeContext& context,
                                  int threads, DistributionStats* stats) {
  // The returned function keeps references to transport and context and the bare stats pointer, so
  // all three must outlive it.
  return [&transport, &context, threads, stats](
             PairOrder& pairs, const std::vector<int>& after_x, const std::vector<int>& after_y,
             int workers, const PairEvaluate& evaluate, const PairCommit& commit) {
    const MergeProblem& problem = context.problem;
    const mining::ResultList& list = context.sink.result_list;
    const std::size_t rows = static_cast<std::size_t>(std::max(problem.table.row_count, 1));
    // With 4 workers here and 2 other processes of 4 threads, this is 4 + 2 * 4 = 12.
    const std::size_t all_threads = static_cast<std::size_t>(workers) +
                                    static_cast<std::size_t>(transport.size() - 1) *
                                        static_cast<std::size_t>(std::max(threads, 1));
    // Chunks small enough that their outcomes fit the budget, and that every thread of the
    // run gets several of them.
    const double left = pair_count(problem) - static_cast<double>(context.sink.pair_counter);
    // For 9600 pairs left and 12 threads the share is 9600 / 96 = 100. At 1000 rows the budget
    // allows 2097152 / 48000 = 43, so a chunk takes 43 pairs. At 100000 rows the budget gives 0,
    // which the clamp raises to 1. The share is cut to 1e6 before the cast because the pair count
    // can exceed every integer type.
    const double share = left / static_cast<double>(all_threads * kChunksPerThreadShare);
    const std::size_t per_chunk = std::clamp<std::size_t>(
        std::min<std::size_t>(kOutcomeBudget / (kOutcomeBytesPerRow * rows),
                              share < 1.0 ? 1 : static_cast<std::size_t>(std::min(share, 1e6))),
        1, kMaxPairsPerChunk);
    // The sets of every pair handed out and not yet committed, chunk by chunk.
    std::deque<std::vector<ChunkPair>> handed_out;
    // Lives across the calls of source.next, its after pair moving on with each chunk.
    PairChunk next_chunk;
    next_chunk.after_x = after_x;
    next_chunk.after_y = after_y;
    PairOutcome outcome;
    std::uint64_t pairs_committed = 0;
    std::uint64_t evaluated_again = 0;

    mining::ChunkSource source;
    // Draws the pairs here although the evaluating side draws them again: the commit needs their
    // sets, and the next chunk needs to know the last one.
    source.next = [&](std::string& bytes) {
      std::vector<ChunkPair> chunk_pairs;
      ChunkPair pair;
      while (chunk_pairs.size() < per_chunk && pairs.next(pair.x, pair.y)) {
        chunk_pairs.push_back(pair);
      }
      if (chunk_pairs.empty()) return false;
      next_chunk.count = static_cast<int>(chunk_pairs.size());
      // A snapshot of the list as the chunk leaves. The lowest mi is the last entry's; the test of
      // result_count keeps a list with room for no results from being read at index -1.
      next_chunk.list_full = list.result_count >= list.number_of_result;
      next_chunk.lowest_mi = next_chunk.list_full && list.result_count > 0
                                 ? list.results[list.result_count - 1].mi
                                 : -std::numeric_limits<double>::infinity();
      bytes = encode_chunk(next_chunk);
      next_chunk.after_x = chunk_pairs.back().x;
      next_chunk.after_y = chunk_pairs.back().y;
      // The move empties chunk_pairs, so it has to follow the copies of the last pair above.
      handed_out.push_back(std::move(chunk_pairs));
      return true;
    };
    // Captures neither the list nor handed_out, which belong to next and commit.
    source.evaluate = [&problem, &evaluate](const std::string& chunk, int worker,
                                            std::string& result) {
      evaluate_chunk(problem, chunk, worker, evaluate, result);
    };
    // Takes the oldest chunk's sets, so results must arrive in the order the chunks were handed
    // out; otherwise outcomes would be matched with the wrong pairs.
    source.commit = [&](const std::string&, const std::string& result) {
      const std::vector<ChunkPair> chunk_pairs = std::move(handed_out.front());
      handed_out.pop_front();
      mining::ByteReader in(result);
      for (const ChunkPair& pair : chunk_pairs) {
        // The sets go in before decoding, since decode_outcome and check_outcome both measure the
        // outcome against them.
        outcome.x = pair.x;
        outcome.y = pair.y;
        const bool whole = decode_outcome(in, outcome);
        if (whole) check_outcome(problem, outcome);
        // Say a best of 0.45 came in short form against a lowest mi of 0.5, and the list has since
        // dropped to 0.4: the pair's cells are now needed but were never sent. Worker number
        // workers is the spare state search_pairs keeps for this thread, so no local worker's
        // state is disturbed.
        if (!whole && list.admits(outcome.best_cell_mi)) {
          // The list lost entries since the chunk went out: this pair needs all of it.
          evaluate(pair.x, pair.y, workers, outcome);
          ++evaluated_again;
        }
        ++pairs_committed;
        commit(outcome);
      }
      // Bytes left after the last pair mean the result holds more than was handed out.
      if (!in.done()) throw mining::InputError("a message of the run holds a broken chunk");
    };
    // Runs only once lead_chunks returns; an exception out of it, such as a commit ending the
    // search, leaves stats untouched.
    const auto note = [&](const mining::ChunkRunStats& run) {
      if (stats == nullptr) return;
      stats->pairs = pairs_committed;
      stats->evaluated_again = evaluated_again;
      stats->chunks = run;
    };
    note(mining::lead_chunks(transport, encode_problem(problem, threads), workers,
                             all_threads * kChunksInFlightPerThread, source));
  };
}

void serve_pairs(mining::Transport& transport) {
  // Shared ownership, because the functions handed to serve_chunks hold copies of these pointers
  // and use them after the set-up call has returned.
  auto problem = std::make_shared<MergeProblem>();
  auto states = std::make_shared<std::vector<MergeWorker>>();
  mining::serve_chunks(transport, [&](const std::string& setup) {
    const int threads = std::max(decode_problem(setup, *problem), 1);
    // One state per thread, picked by worker number, so threads evaluating side by side do not
    // share one. Each is allocated at its first pair, when the problem has been decoded.
    states->resize(static_cast<std::size_t>(threads));
    mining::ChunkWorker worker;
    worker.threads = threads;
    const PairEvaluate evaluate = [problem, states](const std::vector<int>& x,
                                                    const std::vector<int>& y, int index,
                                                    PairOutcome& outcome) {
      MergeWorker& state = (*states)[static_cast<std::size_t>(index)];
      state.allocate_on_first_use(*problem);
      state.pair.x = x;
      state.pair.y = y;
      evaluate_pair(*problem, state, outcome);
    };
    // Copies evaluate, as the local one ends with this set-up call while the worker goes on.
    worker.evaluate = [problem, evaluate](const std::string& chunk, int index,
                                          std::string& result) {
      evaluate_chunk(*problem, chunk, index, evaluate, result);
    };
    return worker;
  });
}

}  // namespace pairmerge
