/*
 * Checks which two files of a run output_collision reports as being the same. The test first
 * builds a folder with real files, a hard link, symbolic links and a FIFO, then goes through a
 * table of command lines that refer to them. Each row gives the positional arguments and the file
 * options, and names the two roles expected in the answer, in the order they are reported. The
 * rows depend on the folder's contents, so a changed file name has to be changed in both places.
 */
#include "engine/output_collisions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pairmerge/arguments.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::WorkingDirectory;

namespace {

struct CollisionCase {
  const char* what;
  std::vector<const char*> positional;  // after argv[0]
  const char* tsv;
  const char* html;
  const char* names;
  const char* classes;
  const char* first_role;  // "" when the files are all different
  const char* second_role;
};

}  // namespace

TEST(OutputCollisions, EveryPairOfOutputsAndEveryOutputAgainstEveryInput) {
  TempDir dir;
  // Entered before the links and the FIFO are made, because they and the rows of the table use
  // relative names.
  WorkingDirectory here(dir.path());
  dir.write("data.txt", "2\n2\n1 1 1\n2 2 1\n");
  dir.write("data.classes", "1 1\n");
  dir.write("names.txt", "a\nb\n");
  std::filesystem::create_directory("sub");
  // A hard link shares no path with data.txt, so comparing names, even resolved ones, cannot find
  // this collision; the identity of the file has to be compared.
  ASSERT_EQ(link("data.txt", "hard.txt"), 0);
  std::filesystem::create_symlink("data.txt", "soft.txt");
  std::filesystem::create_symlink("out.txt", "later.txt");  // leads to a report not made yet
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  // Some rows collide with names the program derives itself: out.txt gives the merge report
  // out.txtmerge.txt and the search's report 0-0out.txt, and data.txt gives the class file
  // data.classes. Others name files that do not exist yet, such as sub/../c.txt against c.txt, so
  // the paths must be resolved without opening them. Two outputs into one FIFO collide, while the
  // null device may be shared.
  const CollisionCase cases[] = {
      {"all different", {"data.txt", "out.txt"}, "t.tsv", "p.html", "names.txt", "", "", ""},
      {"output is the input", {"data.txt", "data.txt"}, "", "", "", "",
       "argument 2 (output_file)", "argument 1 (input_file)"},
      {"output is a hard link of the input", {"data.txt", "hard.txt"}, "", "", "", "",
       "argument 2 (output_file)", "argument 1 (input_file)"},
      {"page over the input, other arguments missing", {"data.txt"}, "", "soft.txt", "", "",
       "--html", "argument 1 (input_file)"},
      {"table over the class file beside the input", {"data.txt", "out.txt"},
       "data.classes", "", "", "", "--tsv", "the class file"},
      {"page over the class file of --classes", {"data.txt", "out.txt"}, "", "sub/../c.txt",
       "", "c.txt", "--html", "--classes"},
      {"table over the names", {"data.txt", "out.txt"}, "names.txt", "", "names.txt", "",
       "--tsv", "--names"},
      {"table over output_file", {"data.txt", "out.txt"}, "./out.txt", "", "", "",
       "argument 2 (output_file)", "--tsv"},
      {"table over output_file through a link", {"data.txt", "out.txt"}, "later.txt", "", "",
       "", "argument 2 (output_file)", "--tsv"},
      {"table over the merge report", {"data.txt", "out.txt"}, "out.txtmerge.txt", "", "", "",
       "the merge report", "--tsv"},
      {"table over the search's report", {"data.txt", "out.txt"}, "0-0out.txt", "", "", "",
       "--tsv", "the search's report"},
      {"table over recall.txt", {"data.txt", "out.txt"}, "recall.txt", "", "", "",
       "the report", "--tsv"},
      {"output_file is mi.txt", {"data.txt", "mi.txt"}, "", "", "", "",
       "argument 2 (output_file)", "the report"},
      {"table and page in one file", {"data.txt", "out.txt"}, "x", "x", "", "", "--tsv",
       "--html"},
      {"table and page into one FIFO", {"data.txt", "out.txt"}, "pipe", "pipe", "", "", "--tsv",
       "--html"},
      {"table and page to the null device", {"data.txt", "/dev/null"}, "/dev/null",
       "/dev/null", "", "", "", ""},
  };
  for (const CollisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The program name fills index 0, so that argument 1 is the input file and argument 2 the
    // output file.
    std::vector<const char*> positional = {"pairmerge"};
    positional.insert(positional.end(), c.positional.begin(), c.positional.end());
    mining::RunOptions run;
    run.tsv_file = c.tsv;
    run.html_file = c.html;
    run.names_file = c.names;
    run.classes_file = c.classes;
    const mining::Collision collision = pairmerge::output_collision(positional, run);
    EXPECT_EQ(collision.first_role, c.first_role) << collision.line;
    EXPECT_EQ(collision.second_role, c.second_role) << collision.line;
    EXPECT_EQ(collision.found(), *c.first_role != '\0');
  }
}
