// Which of a run's files are one and the same.
#include "engine/output_collisions.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "engine/report_file.h"
#include "engine/report_names.h"

namespace mining {

namespace {

// What makes a file the same as another: where its name leads, and the device and inode of
// what is there.
struct FileIdentity {
  std::string place;  // absolute and normal, with symbolic links followed where they exist
  bool exists = false;
  bool character_device = false;
  // The device and inode mean something only while exists is true.
  dev_t device = 0;
  ino_t inode = 0;
};

// Collects both kinds of evidence same_file needs: a place, which works for files not yet written,
// and the device and inode of a file already there.
FileIdentity identity_of(const std::string& path) {
  FileIdentity id;
  std::string target = link_target(path);
  if (target.empty()) target = path;  // a loop of links: compared by name alone
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and only normalizes the rest, so a
  // report that is still to be created gets a comparable place too.
  std::filesystem::path place = std::filesystem::weakly_canonical(
      std::filesystem::absolute(target, error), error);
  // Falls back to the text of the path: in /w, the name out/../a.txt becomes /w/a.txt without any
  // link being followed.
  if (error) place = std::filesystem::absolute(target, error).lexically_normal();
  id.place = place.string();
  struct stat status {};
  // stat follows links, so a link and its target give the same inode. When it fails, exists stays
  // false and the place decides.
  if (stat(path.c_str(), &status) == 0) {
    id.exists = true;
    id.character_device = S_ISCHR(status.st_mode);
    id.device = status.st_dev;
    id.inode = status.st_ino;
  }
  return id;
}

// Devices are ruled out first, since /dev/null given twice would otherwise match by inode. Inodes
// come before places because two hard links have different places but are one file.
bool same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.character_device || b.character_device) return false;
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.place == b.place;
}

std::string describe(const RunFile& file) { return file.role + " " + file.path; }

}  // namespace

// The order of the pushes matters: find_collision names the earlier output first in its line.
RunFiles common_run_files(const std::string& input_file, const std::string& output_file,
                          const RunOptions& run) {
  RunFiles files;
  if (!input_file.empty()) files.inputs.push_back({"argument 1 (input_file)", input_file});
  if (!run.names_file.empty()) files.inputs.push_back({"--names", run.names_file});
  if (!output_file.empty()) {
    files.outputs.push_back({"argument 2 (output_file)", output_file});
    files.outputs.push_back({"the merge report", merge_report_name(output_file)});
  }
  // These names are relative, so they are resolved against the working directory, and they are
  // listed even when output_file is empty.
  files.outputs.push_back({"the report", kRecallFile});
  files.outputs.push_back({"the report", kMiFile});
  files.outputs.push_back({"the report", kOppRecallFile});
  if (!run.tsv_file.empty()) files.outputs.push_back({"--tsv", run.tsv_file});
  if (!run.html_file.empty()) files.outputs.push_back({"--html", run.html_file});
  return files;
}

// Appends to the lists, so collisions among the outputs already there are found before one with
// the checkpoint.
void add_checkpoint_files(RunFiles& files, const std::string& checkpoint,
                          const std::string& resume) {
  if (!checkpoint.empty()) files.outputs.push_back({"--checkpoint", checkpoint});
  if (!resume.empty()) files.inputs.push_back({"--resume", resume});
}

// Output identities are worked out once and used by both passes. Inputs are not compared with each
// other, since reading one file twice overwrites nothing.
Collision find_collision(const RunFiles& files) {
  std::vector<FileIdentity> outputs;
  outputs.reserve(files.outputs.size());
  for (const RunFile& file : files.outputs) outputs.push_back(identity_of(file.path));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Stopping below i tests each pair once and never a file against itself. With --tsv
    // recall.txt, i reaches the --tsv entry and j the earlier recall report, which is named first.
    for (std::size_t j = 0; j < i; ++j) {
      if (same_file(outputs[i], outputs[j])) {
        return {describe(files.outputs[j]) + " and " + describe(files.outputs[i]) +
                    " are the same file: one output would overwrite the other",
                files.outputs[j].role, files.outputs[i].role};
      }
    }
  }
  for (const RunFile& input : files.inputs) {
    const FileIdentity in = identity_of(input.path);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (same_file(in, outputs[i])) {
        return {describe(files.outputs[i]) + " is the same file as " + describe(input) +
                    ": the output would overwrite the input",
                files.outputs[i].role, input.role};
      }
    }
  }
  // An empty line is what makes found() return false.
  return {};
}

}  // namespace mining
