/*
 * Checks how a parsed command line becomes input options: which spellings are accepted, the exact
 * text of each refusal, and how the files named by the options enter the search for colliding
 * files. The first two tests are tables whose rows pass through options_of, and an empty error
 * string means the words were accepted. The third test lists the common files of a run first, adds
 * the input files to that list, and only then looks for a collision.
 */
#include "pairsift/input_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command_options.h"
#include "engine/output_collisions.h"
#include "pairsift/arguments.h"

namespace {

// Takes the words by value so that the program name can go in front, in the place argv[0] has.
// What input_options refuses comes back in error for the caller to judge.
pairsift::InputOptions options_of(std::vector<const char*> words, std::string& error) {
  words.insert(words.begin(), "pairsift");
  const mining::CommandOptions options = mining::parse_command_options(
      static_cast<int>(words.size()), words.data(), pairsift::kOptions);
  // Parsing has to succeed for the refused cases too: --format=csv is well formed here and is
  // turned down only by input_options.
  EXPECT_EQ(options.error, "");
  return pairsift::input_options(options, error);
}

}  // namespace

TEST(InputOptions, FormatsSeparatorsAndFiles) {
  struct Case {
    std::vector<const char*> words;
    pairsift::InputFormat format;
    char separator;
    const char* left;
    const char* numbered;
  };
  using pairsift::InputFormat;
  // Without --format the result is transactions with a comma. A tab can be given as a backslash
  // followed by t, as the word tab or as the real character, and all three end as the same single
  // character.
  const std::vector<Case> cases = {
      {{"data.txt"}, InputFormat::transactions, ',', "", ""},
      {{"--format=transactions", "data.txt"}, InputFormat::transactions, ',', "", ""},
      {{"--format=baskets", "data.basket"}, InputFormat::baskets, ',', "", ""},
      {{"--format=onehot", "--separator=;", "--left=l.txt", "--write-numbered=n.txt"},
       InputFormat::onehot, ';', "l.txt", "n.txt"},
      {{"--format=baskets", "--separator=\\t"}, InputFormat::baskets, '\t', "", ""},
      {{"--format=baskets", "--separator=tab"}, InputFormat::baskets, '\t', "", ""},
      {{"--format=baskets", "--separator=\t"}, InputFormat::baskets, '\t', "", ""},
      {{"--format=baskets", "--separator= "}, InputFormat::baskets, ' ', "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    std::string error;
    const pairsift::InputOptions input = options_of(c.words, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(input.format, c.format);
    EXPECT_EQ(input.separator, c.separator);
    EXPECT_EQ(input.left_file, c.left);
    EXPECT_EQ(input.numbered_file, c.numbered);
  }
}

TEST(InputOptions, RefusedOptionsAreNamed) {
  struct Case {
    std::vector<const char*> words;
    const char* error;
  };
  // Options that are fine alone can be refused for the format: --separator=; and --left=l.txt fail
  // here because no --format means transactions. Two characters such as ;; are refused, although
  // the two-character spelling of a tab is accepted.
  const std::vector<Case> cases = {
      {{"--format=csv"}, "option --format: expected transactions, baskets or onehot, got \"csv\""},
      {{"--format=baskets", "--separator=;;"},
       "option --separator: expected one character (\\t or tab for a tab), got \";;\""},
      {{"--format=baskets", "--separator="},
       "option --separator: expected one character (\\t or tab for a tab), got \"\""},
      {{"--format=baskets", "--separator=\""},
       "option --separator: the double quote quotes items and cannot separate them"},
      {{"--format=onehot", "--separator=\n"},
       "option --separator: a line end ends the row and cannot separate items"},
      {{"--separator=;"},
       "option --separator: only baskets and one-hot tables have separators "
       "(--format=baskets or --format=onehot)"},
      {{"--left=l.txt"},
       "option --left: only item names are numbered by the reading (--format=baskets or "
       "--format=onehot)"},
      {{"--format=baskets", "--left="}, "option --left: needs a file of item names: --left=FILE"},
      {{"--format=transactions", "--write-numbered=n.txt"},
       "option --write-numbered: only item names are numbered by the reading "
       "(--format=baskets or --format=onehot)"},
      {{"--format=onehot", "--write-numbered="},
       "option --write-numbered: needs a file name: --write-numbered=FILE"},
      {{"--format=baskets", "--names=n.txt"},
       "option --names: the item names of --format=baskets name the attributes; give --names "
       "or --format=baskets, not both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    // The returned options are ignored; only the message counts, compared in full, so any
    // rewording must be repeated in the table.
    options_of(c.words, error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(InputOptions, LeftFileAndNumberedCopyJoinTheCollisionCheck) {
  std::string error;
  const pairsift::InputOptions input =
      options_of({"--format=baskets", "--left=l.txt", "--write-numbered=n.txt"}, error);
  mining::RunOptions run;
  // No option names this file directly: --write-numbered=n.txt also brings a names file,
  // n.txt.names, and the collision is with that one.
  run.tsv_file = "n.txt.names";
  mining::RunFiles files = mining::common_run_files("data.basket", "out.txt", run);
  pairsift::add_input_files(input, files);
  EXPECT_EQ(mining::find_collision(files).line,
            "--tsv n.txt.names and the names file of --write-numbered n.txt.names are the same "
            "file: one output would overwrite the other");

  // A free name for --tsv, so that the first collision cannot be the one reported below.
  run.tsv_file = "t.tsv";
  // The list is built anew for each case, since add_input_files extends the one it is given. Here
  // the output file is the left file, so writing the result would destroy an input.
  files = mining::common_run_files("data.basket", "l.txt", run);
  pairsift::add_input_files(input, files);
  const mining::Collision over_left = mining::find_collision(files);
  EXPECT_TRUE(over_left.involves("--left")) << over_left.line;
  EXPECT_TRUE(over_left.involves("argument 2 (output_file)")) << over_left.line;

  // Now the data file itself has the name of the numbered copy.
  files = mining::common_run_files("n.txt", "out.txt", run);
  pairsift::add_input_files(input, files);
  EXPECT_TRUE(mining::find_collision(files).involves("--write-numbered"));
}
