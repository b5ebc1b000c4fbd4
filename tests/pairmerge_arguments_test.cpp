/*
 * Checks how the pairmerge command line becomes settings, warnings, an error or a request for the
 * usage text. The parse helpers put a program name in front of the given strings, so expected
 * messages count the first string as argument 1. Limits that depend on the table are tested on a
 * MergeContext built by hand, with its attribute count set before the check is called. Table
 * options such as --format take their own path, through the command option parser and then
 * table_input.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/input_error.h"
#include "pairmerge/arguments.h"
#include "pairmerge/merge_context.h"

namespace {

// The program name goes to index 0, as main receives it. The vector is taken by value, so the
// insertion leaves the caller's list as it was.
pairmerge::ParsedArguments parse(std::vector<const char*> args) {
  args.insert(args.begin(), "pairmerge");
  return pairmerge::parse_arguments(static_cast<int>(args.size()), args.data());
}

pairmerge::ParsedArguments parse_with_header(std::vector<const char*> args) {
  args.insert(args.begin(), "pairmerge");
  return pairmerge::parse_arguments(static_cast<int>(args.size()), args.data(), true);
}

}  // namespace

TEST(PairmergeArguments, UsageTextIsExact) {
  std::ostringstream out;
  pairmerge::write_usage(out);
  EXPECT_EQ(out.str(),
            "Input format: \ninput_file \noutput_file \nMerging threshold \nnumber_of_result \n"
            "number_of_right_attributes \nright_attribute_1, ..... , right_attribute_n \n"
            "number_of_categorical_attributes\n"
            "categorical_attribute_1, ...., categorical_attribute_m \n");
}

TEST(PairmergeArguments, ConvertsLenientlyAndIgnoresCategoricalNumbers) {
  // One right attribute is announced, so 7 is the whole list and 3 is the categorical count. The
  // numbers 12, 40 and 41 after it have no effect on the result.
  const auto parsed = parse({"data.txt", "out", "0.5", "10", "1", "7", "3", "12", "40", "41"});
  ASSERT_FALSE(parsed.show_usage);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.arguments.right_attributes, (std::vector<int>{7}));
  EXPECT_EQ(parsed.arguments.categorical_count, 3);
  EXPECT_EQ(parsed.arguments.number_of_result, 10);
  EXPECT_EQ(parsed.arguments.merging_threshold_text, "0.5");

  const auto zero_right = parse({"d", "o", "x", "5", "0", "0"});
  EXPECT_TRUE(zero_right.arguments.right_attributes.empty());
  EXPECT_EQ(zero_right.arguments.categorical_count, 0);

  // A leading number is used and the rest dropped: 3abc gives 3 and 2x gives 2. Text with no
  // leading number, such as junk, gives 0.
  const auto lenient = parse({"d", "o", "t", "3abc", "1", "2x", "junk"});
  EXPECT_EQ(lenient.arguments.number_of_result, 3);
  EXPECT_EQ(lenient.arguments.right_attributes, (std::vector<int>{2}));
  EXPECT_EQ(lenient.arguments.categorical_count, 0);
}

// Six arguments plus one for each right attribute are needed: four fixed ones, the two counts and
// the list. A count of 2 therefore needs eight, so seven strings still ask for the usage and eight
// do not.
TEST(PairmergeArguments, TooFewArgumentsAskForTheUsage) {
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "1"}).show_usage);
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2", "3"}).show_usage);       // no categorical count
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2", "3", "4"}).show_usage);  // still no count
  EXPECT_FALSE(parse({"d", "o", "0.5", "10", "2", "3", "4", "0"}).show_usage);
  // A right-attribute count at the top of the int range announces far more arguments
  // than given.
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2147483647", "3", "4", "0"}).show_usage);
  // Adding 6 to 2147483645 already passes 2147483647, the top of a 32-bit int, so the needed
  // number of arguments must not be computed in int: a wrapped, negative sum would look satisfied.
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2147483645", "0"}).show_usage);
}

TEST(PairmergeArguments, CategoricalListIsTheFirstMAttributesOfTheTable) {
  pairmerge::MergeContext s("data.txt", "out", {2}, 1, "0");
  s.problem.table.attribute_count = 4;
  pairmerge::set_categorical_attributes(s.problem, 3);
  EXPECT_EQ(s.problem.attributes.categorical_attributes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.problem.attributes.categorical_count, 3);
  // Each call replaces the list of the one before, so a count of 0 after 3 leaves nothing behind.
  pairmerge::set_categorical_attributes(s.problem, 0);
  EXPECT_TRUE(s.problem.attributes.categorical_attributes.empty());
  EXPECT_EQ(s.problem.attributes.categorical_count, 0);
  // Every attribute categorical; a count far beyond the table lists only its attributes.
  pairmerge::set_categorical_attributes(s.problem, 2147483647);
  EXPECT_EQ(s.problem.attributes.categorical_attributes, (std::vector<int>{0, 1, 2, 3}));
  for (int a = 0; a < 4; ++a) EXPECT_TRUE(s.problem.attributes.is_categorical(a));
}

// Arguments are numbered by where they stand, so the categorical count is argument 6 plus the
// number of right attributes: with one right attribute it is argument 7.
TEST(PairmergeArguments, RejectsNegativeCountsAndAnEmptyResultList) {
  EXPECT_EQ(parse({"d", "o", "0.5", "10", "-1", "0"}).error,
            "argument 5 (number_of_right_attributes): must not be negative, got -1");
  EXPECT_EQ(parse({"d", "o", "0.5", "10", "1", "2", "-3"}).error,
            "argument 7 (number_of_categorical_attributes): must not be negative, got -3");
  EXPECT_EQ(parse({"d", "o", "0.5", "0", "1", "2", "0"}).error,
            "argument 4 (number_of_result): must be at least 1, got 0");
  // The text converts to 0 and fails the lower limit of 1, but the message quotes it as typed.
  EXPECT_EQ(parse({"d", "o", "0.5", "many", "1", "2", "0"}).error,
            "argument 4 (number_of_result): must be at least 1, got many");
}

TEST(PairmergeArguments, RightAttributesMustBeColumnsOfTheTable) {
  for (int bad : {-1, 3}) {
    pairmerge::MergeContext s("data.txt", "out", {1, bad}, 1, "0");
    s.problem.table.attribute_count = 3;
    try {
      // Without a list of positions the argument number comes from the place in the list: the bad
      // value is second, and the list starts at argument 6, which gives 7.
      pairmerge::check_right_attributes(s.problem);
      ADD_FAILURE() << bad;
    } catch (const mining::InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "argument 7 (right attribute): " + std::to_string(bad) +
                    " is not an attribute of data.txt, which has attributes 0 to 2");
    }
  }
  pairmerge::MergeContext fine("data.txt", "out", {2, 0}, 1, "0");
  fine.problem.table.attribute_count = 3;
  EXPECT_NO_THROW(pairmerge::check_right_attributes(fine.problem));
}

TEST(PairmergeArguments, WithAHeaderColumnsAreKeptAsGiven) {
  const auto parsed = parse_with_header({"d.csv", "o", "0.5", "10", "2", "class", "3", "2",
                                         "class", "petal_width", "ignored"});
  ASSERT_EQ(parsed.error, "");
  // The numeric list stays empty in this mode: even the 3 is kept as text, in the order typed.
  EXPECT_TRUE(parsed.arguments.right_attributes.empty());
  EXPECT_EQ(parsed.arguments.right_attribute_texts, (std::vector<std::string>{"class", "3"}));
  EXPECT_EQ(parsed.arguments.categorical_texts,
            (std::vector<std::string>{"class", "petal_width"}));
  // Unlike the mode without a header, the columns after the count are needed here, so a count
  // larger than what follows is an error. The verb agrees with the number present: 1 follows, 0
  // follow.
  EXPECT_EQ(parse_with_header({"d.csv", "o", "0.5", "10", "1", "class", "2", "x"}).error,
            "argument 7 (number_of_categorical_attributes): announces 2 categorical columns, "
            "but 1 follows");
  EXPECT_EQ(parse_with_header({"d.csv", "o", "0.5", "10", "1", "class", "2147483647"}).error,
            "argument 7 (number_of_categorical_attributes): announces 2147483647 categorical "
            "columns, but 0 follow");
  // The usage rule for the right attributes is the same as without a header.
  EXPECT_TRUE(parse_with_header({"d.csv", "o", "0.5", "10", "2", "a", "b"}).show_usage);
}

TEST(PairmergeArguments, TableInputOptions) {
  // Builds a command line from options plus one plain argument and runs both stages. The option
  // parser must accept it without error, so a message left in error comes from table_input.
  const auto input = [](std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "pairmerge");
    args.push_back("d");
    const mining::CommandOptions options = mining::parse_command_options(
        static_cast<int>(args.size()), args.data(), pairmerge::kOptions);
    EXPECT_EQ(options.error, "");
    return pairmerge::table_input(options, error);
  };
  std::string error;
  const pairmerge::TableInput tsv = input({"--format=tsv", "--weight=w", "--missing=drop"}, error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(tsv.has_header());
  EXPECT_EQ(tsv.separator(), '\t');
  EXPECT_EQ(tsv.weight_column, "w");
  EXPECT_TRUE(tsv.drop_missing);
  EXPECT_FALSE(input({}, error).has_header());
  // The last --format counts, so table after csv gives a table without a header line.
  EXPECT_FALSE(input({"--format=csv", "--format=table"}, error).has_header());
  EXPECT_EQ(input({"--format=csv", "--missing=error"}, error).separator(), ',');
  EXPECT_EQ(error, "");

  // Options that parse well but are refused by value or in combination. --weight and --missing
  // need a format with a header line, while --names conflicts with one, because both would name
  // the columns.
  const std::pair<std::vector<const char*>, std::string> refused[] = {
      {{"--format=xls"}, "option --format: expected table, csv or tsv, got \"xls\""},
      {{"--weight=w"},
       "option --weight: only a table with a header line has columns to name (--format=csv or "
       "--format=tsv)"},
      {{"--format=csv", "--weight="}, "option --weight: needs a column name: --weight=NAME"},
      {{"--format=tsv", "--missing=skip"},
       "option --missing: expected error or drop, got \"skip\""},
      {{"--missing=drop"},
       "option --missing: only a table with a header line has missing values (--format=csv or "
       "--format=tsv)"},
      {{"--names=n.txt", "--format=csv"},
       "option --names: the header line of the table names the columns; give --names or "
       "--format=csv, not both"},
  };
  for (const auto& [args, message] : refused) {
    std::string e;
    input(args, e);
    EXPECT_EQ(e, message);
  }
}

TEST(PairmergeArguments, NumbersThatAreNotWhollyNumbersAreSaidInArgumentOrder) {
  struct Case {
    std::vector<const char*> args;
    bool header;
    std::vector<std::string> warnings;
  };
  // Leading blanks, a sign and an exponent belong to a number, but a trailing blank does not: 0
  // followed by a space still reads as 0 yet draws a warning. Without a header, strings after the
  // categorical count are not examined, so x, y, names and after stay silent.
  const std::vector<Case> cases = {
      {{"d", "o", "0.5", "10", "1", "2", "0", "x", "y"}, false, {}},
      {{"d", "o", " 1e-1", " +10", " 1", "-2", "+0"}, false, {}},
      {{"d", "o", "0,5", "10x", "1", "2", "0"},
       false,
       {"argument 3 (merging_threshold): \"0,5\" is not a number; read as 0",
        "argument 4 (number_of_result): \"10x\" is not a number; read as 10"}},
      {{"d", "o", "", "5", "2", "three", "1.5", "m", "names", "after"},
       false,
       {"argument 3 (merging_threshold): \"\" is not a number; read as 0",
        "argument 6 (right attribute): \"three\" is not a number; read as 0",
        "argument 7 (right attribute): \"1.5\" is not a number; read as 1",
        "argument 8 (number_of_categorical_attributes): \"m\" is not a number; read as 0"}},
      {{"d", "o", "0.5x", "5", "1", "2", "0 "},
       false,
       {"argument 3 (merging_threshold): \"0.5x\" is not a number; read as 0.5",
        "argument 7 (number_of_categorical_attributes): \"0 \" is not a number; read as 0"}},
      // With a header the right attributes and categorical columns may be names.
      {{"d.csv", "o", "0.5", "10", "2", "class", "3", "1x", "petal_width"},
       true,
       {"argument 8 (number_of_categorical_attributes): \"1x\" is not a number; read as 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = c.header ? parse_with_header(c.args) : parse(c.args);
    EXPECT_FALSE(parsed.show_usage);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.warnings, c.warnings);
  }
  // Warnings come with the error of the same line, and not with the usage text.
  const auto negative = parse({"d", "o", "half", "10", "-1", "x"});
  // Once the count at argument 5 is refused, the x at argument 6 adds no warning.
  EXPECT_EQ(negative.warnings,
            (std::vector<std::string>{"argument 3 (merging_threshold): \"half\" is not a number; "
                                      "read as 0"}));
  EXPECT_EQ(negative.error, "argument 5 (number_of_right_attributes): must not be negative, got -1");
  const auto none = parse({"d", "o", "0.5", "many", "1", "x", "0"});
  // An error in argument 4 does not cut the warnings short: many and the x at argument 6 are both
  // reported.
  EXPECT_EQ(none.warnings.size(), 2u);
  EXPECT_EQ(none.error, "argument 4 (number_of_result): must be at least 1, got many");
  // 3x reads as 3, which asks for nine arguments where seven are given. The usage text then
  // replaces the warnings that half and 3x would have drawn.
  const auto usage = parse({"d", "o", "half", "10", "3x", "1", "2"});
  EXPECT_TRUE(usage.show_usage);
  EXPECT_TRUE(usage.warnings.empty());
}

TEST(PairmergeArguments, RightAttributesAreASet) {
  // right is the expected sorted list, and positions gives at the same index the argument each
  // attribute came from. Both are left empty where an error is expected.
  struct Case {
    std::vector<const char*> args;
    std::string error;
    std::vector<int> right;
    std::vector<int> positions;
  };
  // Attributes 4, 1, 2 stand at arguments 6, 7, 8; sorting to 1, 2, 4 moves the positions along to
  // 7, 8, 6. Duplicates are found on the converted numbers, so 02 and 2x are both attribute 2 and
  // clash.
  const std::vector<Case> cases = {
      {{"d", "o", "0.5", "10", "3", "4", "1", "2", "0"}, "", {1, 2, 4}, {7, 8, 6}},
      {{"d", "o", "0.5", "10", "2", "0", "5", "0"}, "", {0, 5}, {6, 7}},
      {{"d", "o", "0.5", "10", "3", "2", "1", "2", "0"},
       "argument 8 (right attribute): attribute 2 is named twice, first by argument 6", {}, {}},
      {{"d", "o", "0.5", "10", "3", "4", "02", "2x", "0"},
       "argument 8 (right attribute): attribute 2 is named twice, first by argument 7", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = parse(c.args);
    EXPECT_EQ(parsed.error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed.arguments.right_attributes, c.right);
    EXPECT_EQ(parsed.arguments.right_attribute_positions, c.positions);
  }
  // Once sorted, an attribute beyond the table is named by the argument that gave it, the
  // first one in command-line order when there are several.
  const auto parsed = parse({"d", "o", "0.5", "10", "3", "9", "-1", "1", "0"});
  ASSERT_EQ(parsed.error, "");
  pairmerge::MergeContext s("data.txt", "out", parsed.arguments.right_attributes, 1, "0");
  s.problem.table.attribute_count = 3;
  try {
    // The sorted list is -1, 1, 9 with positions 7, 8, 6. Both -1 and 9 are outside the table, and
    // although -1 comes first in the list, 9 was typed first, at argument 6, and is the one
    // reported.
    pairmerge::check_right_attributes(s.problem, parsed.arguments.right_attribute_positions);
    ADD_FAILURE();
  } catch (const mining::InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "argument 6 (right attribute): 9 is not an attribute of data.txt, which has "
              "attributes 0 to 2");
  }
}
