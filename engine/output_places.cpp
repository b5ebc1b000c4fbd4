// Checks of the places a run writes to.
#include "engine/output_places.h"

#include <unistd.h>

#include <filesystem>

namespace mining {

namespace {

// Empty when folder exists as a folder that this process may create files in.
std::string folder_problem(const std::string& folder) {
  // With an error_code the filesystem calls return false instead of throwing, so a folder that
  // cannot be looked up is reported as one that does not exist.
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return "folder " + folder + " does not exist";
  if (!std::filesystem::is_directory(folder, error)) return folder + " is not a folder";
  // Creating a file in a folder takes both write and search permission on it, hence the two flags.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "folder " + folder + " cannot be written";
  return "";
}

}  // namespace

// Returns the first problem met, checking the name itself, then its folder, then the working
// directory.
std::string check_output_places(const std::string& output_file) {
  if (output_file.empty()) return "argument 2 (output_file): the file name is empty";
  std::error_code error;
  // A name where nothing exists yet gives false here and passes, as does an existing regular file.
  if (std::filesystem::is_directory(output_file, error)) {
    return "argument 2 (output_file): " + output_file + " is a folder, not a file name";
  }
  const std::size_t slash = output_file.rfind('/');
  // A name without a slash lies in the working directory, which is checked below in any case.
  if (slash != std::string::npos) {
    // For /a.txt the slash is at 0 and substr would give an empty folder name, so the root is
    // named outright; out/a.txt gives out.
    const std::string folder = slash == 0 ? "/" : output_file.substr(0, slash);
    const std::string problem = folder_problem(folder);
    if (!problem.empty()) return "argument 2 (output_file): " + problem;
  }
  const std::string problem = folder_problem(".");
  if (!problem.empty()) {
    return "working directory: " + problem + " (recall.txt, mi.txt and opp_recall.txt go there)";
  }
  return "";
}

// Unlike check_output_places, this maps a name without a slash to "." itself, because no separate
// check of the working directory follows.
std::string check_option_report_place(const std::string& option, const std::string& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    return "option " + option + ": " + file + " is a folder, not a file name";
  }
  const std::size_t slash = file.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  const std::string problem = folder_problem(folder);
  return problem.empty() ? "" : "option " + option + ": " + problem;
}

}  // namespace mining
