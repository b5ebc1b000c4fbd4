// Times the table readers alone: the weighted table and the same data as a table with a
// header (CSV or TSV), each read whole from its file into memory as a run reads it.
//
//   read_speed TABLE HEADER_TABLE SEPARATOR WEIGHT_COLUMN [--rounds N]
//
// SEPARATOR is "csv" or "tsv"; WEIGHT_COLUMN names the weight column ("-": none). Prints the
// best seconds of N rounds (default 5) of each reader, the rows read and their ratio, and
// fails when the two tables differ.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/input_error.h"
#include "pairmerge/csv_table_reader.h"
#include "pairmerge/merge_context.h"
#include "pairmerge/table_reader.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: read_speed TABLE HEADER_TABLE csv|tsv WEIGHT_COLUMN [--rounds N]\n");
    return 2;
  }
  int rounds = 5;
  if (argc >= 7 && std::strcmp(argv[5], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[6]));
  pairmerge::CsvTableSettings settings;
  settings.separator = std::strcmp(argv[3], "tsv") == 0 ? '\t' : ',';
  if (std::strcmp(argv[4], "-") != 0) settings.weight_column = argv[4];
  try {
    pairmerge::MergeContext table(argv[1], "out", {}, 1, "0");
    pairmerge::MergeContext header(argv[2], "out", {}, 1, "0");
    pairmerge::CsvTableColumns columns;
    const double table_seconds = best_seconds(rounds, [&] {
      table.problem.table = mining::Table{};
      pairmerge::read_table(table.problem);
    });
    const double header_seconds = best_seconds(rounds, [&] {
      header.problem.table = mining::Table{};
      pairmerge::read_csv_table(header.problem, settings, columns);
    });
    const mining::Table& a = table.problem.table;
    const mining::Table& b = header.problem.table;
    if (a.rows != b.rows || a.weights != b.weights || a.total_weight != b.total_weight) {
      std::fprintf(stderr, "the two files do not hold the same table\n");
      return 1;
    }
    std::printf("rows %d, attributes %d\n", a.row_count, a.attribute_count);
    std::printf("weighted table  %.3f s\n", table_seconds);
    std::printf("%s table       %.3f s\n", argv[3], header_seconds);
    std::printf("ratio           %.2f\n", header_seconds / table_seconds);
  } catch (const mining::InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
