/*
 * Checks the pairsift command line: conversion of eleven positional arguments into SiftSettings,
 * the warnings and errors along the way, and the two search options. Values that depend on the
 * table are handled after parsing, by check_left_count and apply_categorical_count on a
 * SiftContext whose table is filled by hand. The search options take their own path, through the
 * command option parser and then search_modes. Expected messages are compared whole, odd spellings
 * included, so they must change together with the code that writes them.
 */
#include "pairsift/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input_error.h"

namespace {

// The program name goes to index 0, so the first string given is argument 1 in messages.
pairsift::ParsedArguments parse(std::vector<const char*> args) {
  args.insert(args.begin(), "pairsift");
  return pairsift::parse_arguments(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(PairsiftArguments, ElevenArgumentsNeededAndLaterOnesIgnored) {
  EXPECT_TRUE(parse({"in", "out", "0", "1", "1", "1", "1", "1", "10", "2"}).show_usage);
  const pairsift::ParsedArguments p =
      parse({"in", "out", "0", "1", "1", "1", "1", "1", "10", "2", "0", "extra"});
  EXPECT_FALSE(p.show_usage);
  EXPECT_TRUE(p.error.empty());
}

TEST(PairsiftArguments, ConvertsLeniently) {
  const pairsift::ParsedArguments p =
      parse({"data.txt", "o.txt", "7", "2", "0", "abc", "3x", "-1", "25", "4", "3"});
  const pairsift::SiftSettings& s = p.settings;
  EXPECT_EQ(s.input_file, "data.txt");
  EXPECT_EQ(s.output_file, "o.txt");
  // Any integer other than 0 switches a technique on; text without a number is 0.
  EXPECT_TRUE(s.pruning[0]);
  EXPECT_TRUE(s.pruning[1]);
  EXPECT_FALSE(s.pruning[2]);
  EXPECT_FALSE(s.pruning[3]);
  EXPECT_EQ(s.l, 3);
  EXPECT_EQ(s.r, -1);
  EXPECT_EQ(s.number_of_result, 25);
  // Argument 10 fills left_count, although the messages call it number_of_right_attributes.
  EXPECT_EQ(s.left_count, 4);
  EXPECT_EQ(p.categorical_count, 3);
}

TEST(PairsiftArguments, RejectsResultCapacityBelowOneAndNegativeLeftCount) {
  EXPECT_EQ(parse({"in", "out", "0", "0", "0", "0", "1", "1", "0", "2", "0"}).error,
            "argument 9 (number_of_result): must be at least 1, got 0");
  EXPECT_EQ(parse({"in", "out", "0", "0", "0", "0", "1", "1", "x", "2", "0"}).error,
            "argument 9 (number_of_result): must be at least 1, got x");
  EXPECT_EQ(parse({"in", "out", "0", "0", "0", "0", "1", "1", "5", "-2", "0"}).error,
            "argument 10 (number_of_right_attributes): must not be negative, got -2");
}

TEST(PairsiftArguments, LeftCountUpToTheAttributeCount) {
  pairsift::SiftSettings settings;
  settings.input_file = "data.txt";
  settings.left_count = 4;
  pairsift::SiftContext s(settings);
  s.table.attribute_count = 4;
  // A left count equal to the attribute count is accepted, which leaves no right attributes; one
  // more than the table has, 4 against 3, is refused.
  EXPECT_NO_THROW(pairsift::check_left_count(s));
  s.table.attribute_count = 3;
  try {
    pairsift::check_left_count(s);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "argument 10 (number_of_right_attributes): 4 left attributes, but data.txt has "
              "only 3 (attributes 0 to 2)");
  }
}

TEST(PairsiftArguments, CategoricalListStopsAtTheLastAttribute) {
  pairsift::SiftSettings settings;
  pairsift::SiftContext s(settings);
  // Each row starts with its length: {2, 0, 2} holds the two attributes 0 and 2, and {1, 1} holds
  // attribute 1 alone.
  s.table.rows = {{2, 0, 2}, {1, 1}};
  s.table.row_count = 2;
  s.table.attribute_count = 3;
  pairsift::apply_categorical_count(s, 2000000000);
  EXPECT_EQ(s.attributes.categorical_attributes, (std::vector<int>{0, 1, 2}));
  // A negative count acts as 0 and empties the list set by the call before; it raises no error
  // here.
  pairsift::apply_categorical_count(s, -4);
  EXPECT_TRUE(s.attributes.categorical_attributes.empty());
  EXPECT_EQ(s.attributes.categorical_count, 0);
}

TEST(PairsiftArguments, CategoricalListHoldsOnlyAttributesPresentInSomeRow) {
  // Attributes 0, 5 and 2000000 are present: m = 6 lists the ids of 0 and 5, and a huge m
  // lists three ids, not one entry per attribute number.
  pairsift::SiftSettings settings;
  pairsift::SiftContext s(settings);
  s.table.rows = {{2, 0, 2000000}, {1, 5}};
  s.table.row_count = 2;
  s.table.attribute_count = 2000001;
  // The count limits attribute numbers, while the list holds ids, the places among the present
  // attributes. Below 6 lie the numbers 0 and 5, with ids 0 and 1; attribute 2000000 has id 2.
  pairsift::apply_categorical_count(s, 6);
  EXPECT_EQ(s.attributes.categorical_attributes, (std::vector<int>{0, 1}));
  pairsift::apply_categorical_count(s, 2000000000);
  EXPECT_EQ(s.attributes.categorical_attributes, (std::vector<int>{0, 1, 2}));
  // The stored count is the length of the list, not the number asked for.
  EXPECT_EQ(s.attributes.categorical_count, 3);
}

TEST(PairsiftArguments, NumbersThatAreNotWhollyNumbersAreSaidInArgumentOrder) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> warnings;
  };
  // A leading blank and a sign belong to a number, a trailing blank does not, so "10 " is read as
  // 10 with a warning. The empty left count reads as 0, which is allowed, so the last case still
  // ends without an error.
  const std::vector<Case> cases = {
      {{"in", "out", "0", "1", " +1", "-1", "1", "1", "10", "2", "0", "extra"}, {}},
      {{"in", "out", "on", "1", "1", "1.5", "1", "1", "10", "2", "0"},
       {"argument 3 (Pruning_techninque_1): \"on\" is not a number; read as 0",
        "argument 6 (Pruning_techninque_4): \"1.5\" is not a number; read as 1"}},
      {{"in", "out", "0", "0", "0", "0", "l", "2r", "10 ", "", "-"},
       {"argument 7 (l): \"l\" is not a number; read as 0",
        "argument 8 (r): \"2r\" is not a number; read as 2",
        "argument 9 (number_of_result): \"10 \" is not a number; read as 10",
        "argument 10 (number_of_right_attributes): \"\" is not a number; read as 0",
        "argument 11 (number_of_ttributes): \"-\" is not a number; read as 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const pairsift::ParsedArguments p = parse(c.args);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.warnings, c.warnings);
  }
  // Said along with an error, not with the usage text.
  const pairsift::ParsedArguments refused =
      parse({"in", "out", "0", "0", "0", "0", "1", "1", "ten", "2", "0"});
  EXPECT_EQ(refused.warnings,
            (std::vector<std::string>{"argument 9 (number_of_result): \"ten\" is not a number; "
                                      "read as 0"}));
  EXPECT_EQ(refused.error, "argument 9 (number_of_result): must be at least 1, got ten");
  // Ten strings are one too few, so the usage text is asked for and the warning that x would have
  // drawn is dropped.
  EXPECT_TRUE(parse({"in", "out", "x", "1", "1", "1", "1", "1", "10", "2"}).warnings.empty());
}

// --grow and --rank take their default or their opt-in value; anything else is one error
// line naming the option, and the first error is the one kept.
TEST(PairsiftArguments, SearchModes) {
  // argv holds the options alone; the eleven positional arguments are added in the loop. The two
  // flags are compared only where error is empty.
  const struct {
    std::vector<const char*> argv;
    bool grow_all;
    bool rank_set;
    const char* error;
  } cases[] = {
      {{}, false, false, ""},
      {{"--grow=all"}, true, false, ""},
      {{"--rank=set"}, false, true, ""},
      {{"--grow=all", "--rank=set"}, true, true, ""},
      {{"--grow=best", "--rank=increment"}, false, false, ""},
      {{"--grow=all", "--grow=best"}, false, false, ""},  // the last value counts
      {{"--grow=ALL"}, false, false, "option --grow: expected best or all, got \"ALL\""},
      {{"--rank="}, false, false, "option --rank: expected increment or set, got \"\""},
      {{"--grow=some", "--rank=sets"}, false, false,
       "option --grow: expected best or all, got \"some\""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"pairsift"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    argv.insert(argv.end(), {"in", "out", "0", "0", "0", "0", "1", "1", "10", "2", "0"});
    const mining::CommandOptions options = mining::parse_command_options(
        static_cast<int>(argv.size()), argv.data(), pairsift::kOptions);
    // The option parser lets a bad value such as --grow=ALL through, so the complaint comes from
    // search_modes. With --grow=some and --rank=sets both wrong, the one about --grow is kept.
    ASSERT_EQ(options.error, "");
    std::string error;
    const pairsift::SearchModes modes = pairsift::search_modes(options, error);
    SCOPED_TRACE(c.argv.empty() ? "no option" : c.argv[0]);
    EXPECT_EQ(error, c.error);
    if (error.empty()) {
      EXPECT_EQ(modes.grow_all, c.grow_all);
      EXPECT_EQ(modes.rank_set, c.rank_set);
    }
  }
}
