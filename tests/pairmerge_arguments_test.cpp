#include <gtest/gtest.h>

#include <sstream>

#include "engine/input_error.h"
#include "pairmerge/arguments.h"
#include "pairmerge/merge_context.h"

namespace {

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

  const auto lenient = parse({"d", "o", "t", "3abc", "1", "2x", "junk"});
  EXPECT_EQ(lenient.arguments.number_of_result, 3);
  EXPECT_EQ(lenient.arguments.right_attributes, (std::vector<int>{2}));
  EXPECT_EQ(lenient.arguments.categorical_count, 0);
}

TEST(PairmergeArguments, TooFewArgumentsAskForTheUsage) {
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "1"}).show_usage);
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2", "3"}).show_usage);       // no categorical count
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2", "3", "4"}).show_usage);  // still no count
  EXPECT_FALSE(parse({"d", "o", "0.5", "10", "2", "3", "4", "0"}).show_usage);
  // A right-attribute count at the top of the int range announces far more arguments
  // than given.
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2147483647", "3", "4", "0"}).show_usage);
  EXPECT_TRUE(parse({"d", "o", "0.5", "10", "2147483645", "0"}).show_usage);
}

TEST(PairmergeArguments, CategoricalListIsTheFirstMAttributesOfTheTable) {
  pairmerge::MergeContext s("data.txt", "out", {2}, 1, "0");
  s.problem.table.attribute_count = 4;
  pairmerge::set_categorical_attributes(s.problem, 3);
  EXPECT_EQ(s.problem.attributes.categorical_attributes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.problem.attributes.categorical_count, 3);
  pairmerge::set_categorical_attributes(s.problem, 0);
  EXPECT_TRUE(s.problem.attributes.categorical_attributes.empty());
  EXPECT_EQ(s.problem.attributes.categorical_count, 0);
  // Every attribute categorical; a count far beyond the table lists only its attributes.
  pairmerge::set_categorical_attributes(s.problem, 2147483647);
  EXPECT_EQ(s.problem.attributes.categorical_attributes, (std::vector<int>{0, 1, 2, 3}));
  for (int a = 0; a < 4; ++a) EXPECT_TRUE(s.problem.attributes.is_categorical(a));
}

TEST(PairmergeArguments, RejectsNegativeCountsAndAnEmptyResultList) {
  EXPECT_EQ(parse({"d", "o", "0.5", "10", "-1", "0"}).error,
            "argument 5 (number_of_right_attributes): must not be negative, got -1");
  EXPECT_EQ(parse({"d", "o", "0.5", "10", "1", "2", "-3"}).error,
            "argument 7 (number_of_categorical_attributes): must not be negative, got -3");
  EXPECT_EQ(parse({"d", "o", "0.5", "0", "1", "2", "0"}).error,
            "argument 4 (number_of_result): must be at least 1, got 0");
  EXPECT_EQ(parse({"d", "o", "0.5", "many", "1", "2", "0"}).error,
            "argument 4 (number_of_result): must be at least 1, got many");
}

TEST(PairmergeArguments, RightAttributesMustBeColumnsOfTheTable) {
  for (int bad : {-1, 3}) {
    pairmerge::MergeContext s("data.txt", "out", {1, bad}, 1, "0");
    s.problem.table.attribute_count = 3;
    try {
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
  EXPECT_TRUE(parsed.arguments.right_attributes.empty());
  EXPECT_EQ(parsed.arguments.right_attribute_texts, (std::vector<std::string>{"class", "3"}));
  EXPECT_EQ(parsed.arguments.categorical_texts,
            (std::vector<std::string>{"class", "petal_width"}));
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
  EXPECT_FALSE(input({"--format=csv", "--format=table"}, error).has_header());
  EXPECT_EQ(input({"--format=csv", "--missing=error"}, error).separator(), ',');
  EXPECT_EQ(error, "");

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
