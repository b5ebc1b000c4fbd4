// pairsift on worker threads against the search on one thread: seeded transaction tables
// (with tied pairwise values and increments), every switch setting, 1, 2, 3 and 8 threads,
// work handed off only to idle workers or at every chance; the console, every report file and
// the order in which pairs are valued must be the same.
#include "pairsift/parallel_extension.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pairsift/run.h"
#include "pairsift/set_extension.h"
#include "sift_support.h"
#include "test_support.h"

using sift_support::Rows;
using sift_support::sift_search;

namespace {

using PairLog = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

// A switch setting: switches 1 to 4 and the sizes l and r from which technique 4 applies.
struct Setting {
  std::vector<bool> pruning;
  int l = 1;
  int r = 1;
  std::string name() const {
    std::string text;
    for (bool on : pruning) text += on ? '1' : '0';
    return text + " l=" + std::to_string(l) + " r=" + std::to_string(r);
  }
};

// The 64 settings: every combination of the four switches with l and r of 1 or 2.
std::vector<Setting> all_settings() {
  std::vector<Setting> settings;
  for (int bits = 0; bits < 64; ++bits) {
    Setting s;
    for (int t = 0; t < 4; ++t) s.pruning.push_back(((bits >> t) & 1) != 0);
    s.l = 1 + ((bits >> 4) & 1);
    s.r = 1 + ((bits >> 5) & 1);
    settings.push_back(s);
  }
  return settings;
}

// Seeded tables: clustered rows that grow deep set pairs; the same with every column of the
// first attributes repeated as a later attribute (tied pairwise values, several starting
// pairs at the largest value, tied increments); sparse random rows; clustered rows with few
// flips; and a deep search.
std::vector<std::pair<Rows, int>> seeded_tables() {
  std::mt19937 rng(11);
  std::vector<std::pair<Rows, int>> tables;
  tables.emplace_back(sift_support::clustered_rows(rng, 120, 12, 3, 0.08), 4);
  Rows tied = sift_support::clustered_rows(rng, 90, 6, 2, 0.1);
  for (std::vector<int>& row : tied) {
    const std::vector<int> original = row;
    for (int a : original) row.push_back(a + 6);  // attribute a + 6 repeats attribute a
  }
  tied.back().push_back(12);
  tables.emplace_back(tied, 3);
  tables.emplace_back(sift_support::random_rows(rng, 200, 16, 0.3), 6);
  // Few flips: technique 4 tests pairs that grow further.
  std::mt19937 strong(1);
  tables.emplace_back(sift_support::clustered_rows(strong, 97, 9, 3, 0.02), 6);
  // Many prototypes over wider rows: set pairs of up to a dozen attributes, deep enough
  // that workers hand off the children of pairs below the starting pairs.
  std::mt19937 deep(24);
  tables.emplace_back(sift_support::clustered_rows(deep, 200, 20, 16, 0.1), 6);
  return tables;
}

// Everything a run leaves: the console, the five report files and the closing counts.
struct RunOutput {
  std::string console;
  std::vector<std::string> files;
  std::string counts;
  bool operator==(const RunOutput&) const = default;
};

// The opt-in modes of a run: --grow=all and --rank=set.
struct Modes {
  bool grow_all = false;
  bool rank_set = false;
};

// How workers hand off work: only while another waits for some, at every chance, or also
// when their trace passes a cut of two pairs, with the commit's backlog over its budget
// from three pairs on (so workers mostly take only the job the commit waits for).
enum class Handoff { kWhenIdle, kAlways, kTightTraces };

void set_handoff(pairsift::SiftContext& s, Handoff handoff) {
  s.sift.split_always = handoff == Handoff::kAlways;
  if (handoff == Handoff::kTightTraces) {
    s.sift.trace_cut = 2;
    s.sift.trace_backlog = 3;
  }
}

RunOutput run_whole(const Rows& rows, int n, const Setting& setting, int threads, bool plain,
                    Handoff handoff = Handoff::kWhenIdle, Modes modes = {}) {
  testing_support::TempDir dir;
  testing_support::WorkingDirectory here(dir.path());
  std::ostringstream console;
  std::ostringstream errors;
  pairsift::SiftContext s = sift_search(rows, n, console, errors, 12, setting.pruning, setting.l,
                                   setting.r);
  s.sift.plain_counts = plain;
  s.sift.grow_all = modes.grow_all;
  s.sift.rank_set = modes.rank_set;
  set_handoff(s, handoff);
  pairsift::run_search(s, threads);
  RunOutput out;
  out.counts = pairsift::search_counts_line(s);
  out.console = console.str();
  for (const char* name : {"out.txt", "out.txtmerge.txt", "recall.txt", "mi.txt",
                           "opp_recall.txt"}) {
    out.files.push_back(testing_support::read_file(dir.file(name)));
  }
  EXPECT_EQ(errors.str(), "");
  return out;
}

}  // namespace

TEST(SiftThreads, EveryThreadCountWritesTheSameBytes) {
  const std::vector<Setting> settings = all_settings();
  for (const auto& [rows, n] : seeded_tables()) {
    for (const Setting& setting : settings) {
      SCOPED_TRACE(setting.name() + ", n = " + std::to_string(n));
      // The plain strategy on one thread is the reference.
      const RunOutput reference = run_whole(rows, n, setting, 1, true);
      ASSERT_NE(reference.files[0], "");
      for (int threads : {1, 2, 3, 8}) {
        ASSERT_EQ(run_whole(rows, n, setting, threads, false), reference)
            << threads << " threads";
      }
      // Workers that hand off work at every chance, or cut their traces short and wait for
      // the commit.
      for (int threads : {2, 8}) {
        ASSERT_EQ(run_whole(rows, n, setting, threads, false, Handoff::kAlways), reference)
            << threads << " threads, splitting always";
        ASSERT_EQ(run_whole(rows, n, setting, threads, false, Handoff::kTightTraces), reference)
            << threads << " threads, tight traces";
      }
    }
  }
}

// The opt-in modes on worker threads: every starting pair grown, set pairs ranked by their
// own information, and both, under every combination of switches 2 to 4, write the bytes of
// the plain strategy on one thread, the closing counts included.
TEST(SiftThreads, SearchModesWriteTheSameBytesAtEveryThreadCount) {
  const Modes all_modes[] = {{true, false}, {false, true}, {true, true}};
  for (const auto& [rows, n] : seeded_tables()) {
    for (const Setting& setting : all_settings()) {
      // Switch 1 changes nothing; l and r of 2 (together) only with switch 4.
      if (setting.pruning[0] || setting.l != setting.r ||
          (!setting.pruning[3] && setting.l > 1)) {
        continue;
      }
      for (const Modes& modes : all_modes) {
        SCOPED_TRACE(setting.name() + ", n = " + std::to_string(n) + ", grow " +
                     (modes.grow_all ? "all" : "best") + ", rank " +
                     (modes.rank_set ? "set" : "increment"));
        const RunOutput reference =
            run_whole(rows, n, setting, 1, true, Handoff::kWhenIdle, modes);
        ASSERT_NE(reference.files[0], "");
        for (int threads : {2, 8}) {
          ASSERT_EQ(run_whole(rows, n, setting, threads, false, Handoff::kWhenIdle, modes),
                    reference)
              << threads << " threads";
        }
        ASSERT_EQ(run_whole(rows, n, setting, 8, false, Handoff::kAlways, modes), reference)
            << "8 threads, splitting always";
        ASSERT_EQ(run_whole(rows, n, setting, 2, false, Handoff::kTightTraces, modes),
                  reference)
            << "2 threads, tight traces";
      }
    }
  }
}

// The order in which pairs are valued, and the best values per size, are the same whatever
// best values (technique 4) the workers start from: the committed ones, none (workers accept
// pairs the search in order turns down), or unbeatable ones (workers turn down pairs the
// commit then grows itself); and whether workers hand off work only while another waits, at
// every chance (every job's own steps and the children of every pair split off), or when
// their traces pass a tight cut while the commit's backlog is over a tight budget.
TEST(SiftThreads, SameValuationOrderWhateverBestValuesWorkersStartFrom) {
  long long decided_again[3] = {0, 0, 0};
  long long revalued[3] = {0, 0, 0};
  long long cut = 0;
  for (const auto& [rows, n] : seeded_tables()) {
    for (const Setting& setting : all_settings()) {
      SCOPED_TRACE(setting.name() + ", n = " + std::to_string(n));
      PairLog reference_log;
      pairsift::BestBySize reference_best;
      for (int start : {0, 1, 2}) {
        for (const Handoff handoff : {Handoff::kWhenIdle, Handoff::kAlways, Handoff::kTightTraces}) {
          for (int threads : {1, 2, 3, 8}) {
            if (threads == 1 && (start > 0 || handoff != Handoff::kWhenIdle)) continue;
            std::ostringstream console;
            std::ostringstream errors;
            pairsift::SiftContext s = sift_search(rows, n, console, errors, 12,
                                                  setting.pruning, setting.l, setting.r);
            PairLog log;
            s.sift.evaluation_log = &log;
            s.sift.worker_best_start = start;
            set_handoff(s, handoff);
            pairsift::set_up_search(s);
            const pairsift::ExtensionOutcome outcome = pairsift::seed_pairs(s, threads);
            decided_again[start] += outcome.pairs_decided_again;
            revalued[start] += outcome.subtrees_revalued;
            cut += outcome.jobs_cut;
            if (threads == 1) {
              reference_log = log;
              reference_best = s.best_by_size;
              continue;
            }
            ASSERT_EQ(log, reference_log) << threads << " threads, start " << start
                                          << ", hand-off " << static_cast<int>(handoff);
            ASSERT_TRUE(s.best_by_size == reference_best) << threads << " threads";
          }
        }
      }
    }
  }
  EXPECT_GT(decided_again[1], 0);
  EXPECT_GT(revalued[2], 0);
  EXPECT_GT(cut, 0);
}
