/*
 * Runs small argument lists through the command-line parser and checks what is read from the
 * result: named options, positional arguments, a thread count and the run options. The parser
 * reports a refusal in the error text of the result it returns, while the thread count and the run
 * options report into a string the caller passes in. The tests reuse that string from call to
 * call, so they clear it before a call whose message they look at.
 */
#include "engine/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The flag says whether the option takes a value: "--threads" without one and "--quiet=yes" are
// both refused below.
const std::vector<mining::OptionSpec> kKnown = {{"threads", true}, {"quiet", false}, {"help", false}};

// Takes args by value, so the program name can go in front as argv[0]. The vector is gone on
// return, but the texts passed in are string literals and stay valid.
mining::CommandOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  return mining::parse_command_options(static_cast<int>(args.size()), args.data(), kKnown);
}

// Drops the program name at index 0. The + 1 needs a list that is not empty, so use this on a
// result without an error.
std::vector<std::string> positional(const mining::CommandOptions& o) {
  return std::vector<std::string>(o.positional.begin() + 1, o.positional.end());
}

}  // namespace

TEST(CommandOptions, OptionsComeBeforeThePositionalList) {
  // A lone "-" and negative numbers are positional arguments (so is a short option once
  // the positional list has started).
  const auto o = parse({"--threads=3", "--quiet", "in.txt", "-", "-1", "-q"});
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.value_or("threads", ""), "3");
  EXPECT_TRUE(o.has("quiet"));
  EXPECT_EQ(positional(o), (std::vector<std::string>{"in.txt", "-", "-1", "-q"}));
  EXPECT_STREQ(o.positional[0], "prog");

  // The "--" ends the options and is itself left out of the list; "--threads=2" behind it is plain
  // text and sets nothing.
  const auto ended = parse({"--quiet", "--", "--threads=2", "x"});
  EXPECT_EQ(positional(ended), (std::vector<std::string>{"--threads=2", "x"}));
  EXPECT_FALSE(ended.has("threads"));

  EXPECT_TRUE(parse({"-h"}).has("help"));
  EXPECT_EQ(positional(parse({"-5", "x"})), (std::vector<std::string>{"-5", "x"}));
}

TEST(CommandOptions, OptionsOutOfPlaceOrShortAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::vector<std::string> positional;
  };
  const std::vector<Case> cases = {
      {{"in.txt", "out.txt", "--tsv=x.tsv"}, "option --tsv=x.tsv: options go before the arguments", {}},
      {{"--quiet", "in.txt", "--quiet", "1"}, "option --quiet: options go before the arguments", {}},
      {{"in.txt", "--frobnicate"}, "option --frobnicate: options go before the arguments", {}},
      {{"in.txt", "--"}, "option --: options go before the arguments", {}},
      {{"-q", "in.txt"}, "unknown option -q", {}},
      {{"--quiet", "-t", "4", "in.txt"}, "unknown option -t", {}},
      {{"-help", "in.txt"}, "unknown option -help", {}},
      // After "--" everything is positional, and so are "-", "-1", "-0.5" and "-.5".
      {{"--", "in.txt", "--tsv=x.tsv", "-q"}, "", {"in.txt", "--tsv=x.tsv", "-q"}},
      {{"-", "-0.5", "-.5", "-1x"}, "", {"-", "-0.5", "-.5", "-1x"}},
  };
  for (const Case& c : cases) {
    // The pointers reach into the strings of c.args, which live as long as cases does.
    std::vector<const char*> argv = {"prog"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    SCOPED_TRACE(testing::PrintToString(c.args));
    const mining::CommandOptions o =
        mining::parse_command_options(static_cast<int>(argv.size()), argv.data(), kKnown);
    EXPECT_EQ(o.error, c.error);
    // A refused case has no list to compare; its empty third member is not read.
    if (c.error.empty()) {
      EXPECT_EQ(positional(o), c.positional);
    }
  }
}

TEST(CommandOptions, RefusesUnknownOrMalformedOptions) {
  EXPECT_NE(parse({"--frobnicate", "x"}).error.find("--frobnicate"), std::string::npos);
  EXPECT_NE(parse({"--threads", "x"}).error.find("needs a value"), std::string::npos);
  EXPECT_NE(parse({"--quiet=yes", "x"}).error.find("takes no value"), std::string::npos);
}

TEST(CommandOptions, ThreadCountIsAWholeNumberInRange) {
  std::string error;
  // Without the option no exact count is expected, just one of at least 1.
  EXPECT_GE(mining::thread_count(parse({"x"}), error), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(mining::thread_count(parse({"--threads=8", "x"}), error), 8);
  for (const char* bad : {"--threads=0", "--threads=-2", "--threads=2x", "--threads=", "--threads=99999"}) {
    // Without this, the message for the previous value would satisfy the check for the next one.
    error.clear();
    mining::thread_count(parse({bad, "x"}), error);
    EXPECT_NE(error.find("--threads"), std::string::npos) << bad;
  }
}

TEST(CommandOptions, RunOptionsOfBothPrograms) {
  // Copies the common options before adding one that takes a value, so the shared list stays as it
  // is.
  const std::vector<mining::OptionSpec> known = [] {
    std::vector<mining::OptionSpec> k = mining::kCommonOptions;
    k.push_back({"classes", true});
    return k;
  }();
  const auto run = [&known](std::vector<const char*> args, bool terminal, std::string& error) {
    args.insert(args.begin(), "prog");
    const mining::CommandOptions o =
        mining::parse_command_options(static_cast<int>(args.size()), args.data(), known);
    // A parse error would make the run options meaningless, so it is reported here, apart from the
    // error of run_options.
    EXPECT_EQ(o.error, "");
    return mining::run_options(o, terminal, error);
  };
  std::string error;
  // The progress line: on by default only on a terminal; the last of the two options wins.
  const struct {
    std::vector<const char*> args;
    bool terminal;
    bool progress;
  } progress_cases[] = {
      {{"x"}, false, false},
      {{"x"}, true, true},
      {{"--progress", "x"}, false, true},
      {{"--no-progress", "x"}, true, false},
      {{"--progress", "--no-progress", "x"}, true, false},
      {{"--no-progress", "--progress", "x"}, false, true},
  };
  for (const auto& c : progress_cases) {
    EXPECT_EQ(run(c.args, c.terminal, error).progress, c.progress) << c.args.size() << c.terminal;
  }
  const mining::RunOptions all =
      run({"-h", "--version", "--quiet", "--names=n.txt", "--tsv=t.tsv", "--classes=c", "x"},
          false, error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(all.help && all.version && all.quiet);
  EXPECT_EQ(all.names_file, "n.txt");
  EXPECT_EQ(all.tsv_file, "t.tsv");
  EXPECT_EQ(all.classes_file, "c");
  for (const char* empty : {"--names=", "--tsv=", "--classes="}) {
    error.clear();
    run({empty, "x"}, false, error);
    // Cuts the trailing "=" off, so for "--tsv=" the message has to contain "--tsv".
    EXPECT_NE(error.find(std::string(empty).substr(0, std::string(empty).size() - 1)),
              std::string::npos)
        << error;
  }
}
