// Fuzz target: class-file reading and the cluster evaluation that writes the merge report.
// Input layout: one byte for D, then cluster members (one signed byte each; 0xFE starts the
// next cluster) up to a 0xFF byte, then the class file's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/result_clustering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // D from 1 to 128, a half above it when the top bit is set.
  const double highest = 1.0 + (data[0] & 0x7f) + ((data[0] & 0x80) ? 0.5 : 0.0);
  std::vector<pairmerge::ResultCluster> clusters(1);
  std::size_t i = 1;
  for (; i < size && data[i] != 0xff; ++i) {
    if (data[i] == 0xfe) {
      clusters.emplace_back();
      clusters.back().merged_away = clusters.size() % 5 == 0;
      continue;
    }
    clusters.back().y_members.push_back(static_cast<std::int8_t>(data[i]));
  }
  const std::string class_text(reinterpret_cast<const char*>(data) + std::min(i + 1, size),
                               reinterpret_cast<const char*>(data) + size);
  std::istringstream class_file(class_text);
  pairmerge::ClassLabels labels = pairmerge::parse_class_labels(class_file, "fuzz.classes");

  std::ostringstream report;
  const std::optional<std::string> stop =
      pairmerge::write_merge_report(report, clusters, highest, std::move(labels));
  // A report that did not stop ends with its precision line.
  const std::string text = report.str();
  if (!stop && text.rfind("\n") != text.size() - 1) __builtin_trap();
  if (!stop && text.find("precision: ") == std::string::npos) __builtin_trap();
  return 0;
}
