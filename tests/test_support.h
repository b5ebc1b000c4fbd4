// Helpers shared by the unit tests: temporary files and working directories, and small
// search contexts built from inline text.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pairmerge/merge_context.h"

namespace testing_support {

// A fresh empty directory that is removed again with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pairmining-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

// Makes the directory the working directory for the lifetime of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A pairmerge context whose table holds the given rows (one weight per row).
inline pairmerge::MergeContext dense_search(const std::vector<std::vector<double>>& rows,
                                            const std::vector<int>& weights,
                                            const std::vector<int>& right,
                                            const std::vector<int>& categorical = {},
                                            int number_of_result = 10) {
  pairmerge::MergeContext s("in.txt", "out.txt", right, number_of_result, "0.5");
  mining::Table& t = s.problem.table;
  t.row_count = static_cast<int>(rows.size());
  t.attribute_count = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  t.rows = rows;
  t.weights = weights;
  t.total_weight = 0;
  for (int w : weights) t.total_weight += w;
  s.problem.attributes.categorical_attributes = categorical;
  s.problem.attributes.categorical_count = static_cast<int>(categorical.size());
  return s;
}

// Makes x and y the worker's pair (attribute numbers in set order).
inline void set_pair(pairmerge::MergeContext& s, const std::vector<int>& x,
                     const std::vector<int>& y) {
  s.worker.pair.assign(x, static_cast<int>(x.size()), y, static_cast<int>(y.size()));
}

}  // namespace testing_support
