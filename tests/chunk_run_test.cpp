// A run in chunks whose commits hand back new work after the source ran dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "engine/chunk_run.h"
#include "engine/input_error.h"
#include "engine/transport.h"

namespace {

// The chunks of the run: "w<k>" for the walk's first chunks, then what commits hand back.
// Every chunk of the walk below handing hands back one chunk "h<k>", which hands back
// nothing. With refills the run commits all of them, every one after those given out
// before it.
std::vector<std::string> run_with_hand_backs(int processes, int threads, int walk,
                                             int handing) {
  mining::LocalTransportHub hub(processes);
  std::vector<std::thread> others;
  for (int r = 1; r < processes; ++r) {
    others.emplace_back([&hub, r] {
      try {
        mining::serve_chunks(hub.at(r), [](const std::string&) {
          mining::ChunkWorker worker;
          worker.threads = 1;
          worker.evaluate = [](const std::string& chunk, int, std::string& result) {
            result = chunk;
          };
          return worker;
        });
      } catch (const mining::InputError&) {
      }
    });
  }
  std::vector<std::string> committed;
  int next_walk = 0;
  std::deque<std::string> handed_back;
  mining::ChunkSource source;
  source.refills = true;
  source.next = [&](std::string& chunk) {
    if (!handed_back.empty()) {
      chunk = handed_back.front();
      handed_back.pop_front();
      return true;
    }
    if (next_walk == walk) return false;
    chunk = 'w' + std::to_string(next_walk++);
    return true;
  };
  source.evaluate = [](const std::string& chunk, int, std::string& result) { result = chunk; };
  source.commit = [&](const std::string& chunk, const std::string& result) {
    EXPECT_EQ(chunk, result);
    committed.push_back(result);
    if (chunk[0] == 'w' && std::stoi(chunk.substr(1)) < handing) {
      handed_back.push_back('h' + chunk.substr(1));
    }
  };
  mining::lead_chunks(hub.at(0), "setup", threads, 2, source);
  for (std::thread& t : others) t.join();
  return committed;
}

}  // namespace

TEST(ChunkRun, WorkHandedBackAfterTheSourceRanDryIsCommitted) {
  for (const int processes : {1, 3}) {
    // The walk's three chunks all go out (two at a time) before the first hands back.
    const std::vector<std::string> committed = run_with_hand_backs(processes, 2, 3, 3);
    ASSERT_EQ(committed.size(), 6u) << processes;
    for (const char* chunk : {"w0", "w1", "w2", "h0", "h1", "h2"}) {
      EXPECT_NE(std::find(committed.begin(), committed.end(), chunk), committed.end())
          << chunk << " at " << processes << " processes";
    }
    // Each chunk handed back is committed after the chunk that handed it back.
    for (int k = 0; k < 3; ++k) {
      const auto w = std::find(committed.begin(), committed.end(), 'w' + std::to_string(k));
      const auto h = std::find(committed.begin(), committed.end(), 'h' + std::to_string(k));
      EXPECT_LT(w, h) << k;
    }
  }
}
