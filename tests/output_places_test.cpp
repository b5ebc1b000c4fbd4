/*
 * Checks the message check_output_places gives for an output file name, with an empty message
 * meaning that the reports can be written there. The folder results and the file plain are made
 * first, while missing is left out on purpose, so each kind of bad name has its own row.
 */
#include "engine/output_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

using testing_support::TempDir;
using testing_support::WorkingDirectory;

TEST(OutputPlaces, NamesTheArgumentOrFolderThatCannotTakeTheReports) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  std::filesystem::create_directory("results");
  dir.write("plain", "a file, not a folder\n");
  const struct {
    const char* output_file;
    const char* error;
  } cases[] = {
      {"out.txt", ""},
      {"results/out.txt", ""},
      {"./out.txt", ""},
      {"", "argument 2 (output_file): the file name is empty"},
      {"results", "argument 2 (output_file): results is a folder, not a file name"},
      {"missing/out.txt", "argument 2 (output_file): folder missing does not exist"},
      {"plain/out.txt", "argument 2 (output_file): plain is not a folder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mining::check_output_places(c.output_file), c.error) << c.output_file;
  }
}
