// Helpers shared by the unit tests: temporary files and working directories, and small
// search contexts built from inline text.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mi_search.h"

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
inline mining::MiSearch dense_search(const std::vector<std::vector<double>>& rows,
                                     const std::vector<int>& weights,
                                     const std::vector<int>& right,
                                     const std::vector<int>& categorical = {},
                                     int number_of_result = 10) {
  mining::MiSearch s("in.txt", "out.txt", right, categorical, number_of_result, "0.5");
  s.table.row_count = static_cast<int>(rows.size());
  s.table.attribute_count = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  s.table.rows = rows;
  s.table.weights = weights;
  s.table.total_weight = 0;
  for (int w : weights) s.table.total_weight += w;
  return s;
}

}  // namespace testing_support
