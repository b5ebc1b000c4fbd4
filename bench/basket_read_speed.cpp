// Times pairsift's readers alone: numbered transactions, and the same transactions as baskets
// of item names (and, when given, as a one-hot table), each read whole from its file as a run
// reads it.
//
//   basket_read_speed NUMBERED BASKETS [ONEHOT] [--rounds N]
//
// The numbered file must number the items as the baskets reader does (in byte order of their
// names), so that all readers fill the same table. Prints the best seconds of N rounds
// (default 5) of each reader and the ratios, and fails when the tables differ.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/basket_reader.h"
#include "pairsift/onehot_reader.h"
#include "pairsift/transaction_reader.h"

namespace {

template <typename Read>
double best_seconds(int rounds, Read read) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    read();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

bool same_table(const mining::Table& a, const mining::Table& b) {
  return a.rows == b.rows && a.row_count == b.row_count && a.attribute_count == b.attribute_count;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.size() < 2 || files.size() > 3) {
    std::fprintf(stderr, "usage: basket_read_speed NUMBERED BASKETS [ONEHOT] [--rounds N]\n");
    return 2;
  }
  try {
    mining::Table numbered;
    mining::Table baskets;
    mining::Table onehot;
    const double numbered_seconds = best_seconds(rounds, [&] {
      std::ifstream in(files[0], std::ios::binary);
      numbered = mining::Table{};
      pairsift::parse_transactions(in, files[0], numbered);
    });
    const pairsift::NamedReadSettings settings;
    const double basket_seconds = best_seconds(rounds, [&] {
      std::ifstream in(files[1], std::ios::binary);
      pairsift::parse_baskets(in, files[1], settings, baskets);
    });
    if (!same_table(numbered, baskets)) {
      std::fprintf(stderr, "the numbered file and the baskets do not hold the same table\n");
      return 1;
    }
    std::printf("rows %d, items %d\n", numbered.row_count, numbered.attribute_count);
    std::printf("numbered transactions  %.3f s\n", numbered_seconds);
    std::printf("baskets                %.3f s  (%.2f x)\n", basket_seconds,
                basket_seconds / numbered_seconds);
    if (files.size() == 3) {
      const double onehot_seconds = best_seconds(rounds, [&] {
        std::ifstream in(files[2], std::ios::binary);
        pairsift::parse_onehot(in, files[2], settings, onehot);
      });
      if (!same_table(numbered, onehot)) {
        std::fprintf(stderr, "the numbered file and the one-hot table do not hold the same table\n");
        return 1;
      }
      std::printf("one-hot table          %.3f s  (%.2f x)\n", onehot_seconds,
                  onehot_seconds / numbered_seconds);
    }
  } catch (const mining::InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
