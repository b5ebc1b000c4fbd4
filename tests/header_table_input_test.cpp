/*
 * Checks how column arguments given as text become attribute numbers, in three layers that build
 * on each other. First comes the lookup of a single text and the suggestions for one that matches
 * nothing. Then whole argument lists are turned into sets of right and categorical columns, or
 * into an error that names the argument at fault. Last, a small CSV file is read with such
 * choices, so that weights, dropped rows, category codes and attribute numbers are checked
 * together.
 */
#include "pairmerge/header_table_input.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/column_lookup.h"
#include "engine/input_error.h"
#include "pairmerge/arguments.h"
#include "pairmerge/merge_context.h"
#include "test_support.h"

using testing_support::TempDir;

namespace {

const std::vector<std::string> kIris = {"sepal_length", "sepal_width", "petal_length",
                                        "petal_width", "class"};

pairmerge::Arguments arguments(std::vector<std::string> right,
                               std::vector<std::string> categorical = {}) {
  pairmerge::Arguments a;
  a.right_attribute_texts = std::move(right);
  a.categorical_texts = std::move(categorical);
  return a;
}

// Returns the message of the InputError, or "no error" so that a case that wrongly succeeds shows
// up as a plain text mismatch. Any other exception type escapes and fails the test.
std::string choice_error(const pairmerge::Arguments& a,
                         const std::vector<std::string>& names = kIris,
                         const std::string* weight = nullptr) {
  try {
    pairmerge::choose_columns(a, names, weight, "iris.csv");
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(ColumnLookup, NameFirstThenNumber) {
  const std::vector<std::string> names = {"3", "a", "b", "c"};
  EXPECT_EQ(mining::find_column(names, "3"), 0);  // the column named "3", not column 3
  EXPECT_EQ(mining::find_column(names, "2"), 2);
  EXPECT_EQ(mining::find_column(names, " 1"), 1);
  EXPECT_EQ(mining::find_column(names, "c"), 3);
  // Numbers run from 0 to 3 here, so "4" is just past the end, and the long digit string fits no
  // int. A leading blank is accepted above, but a trailing one is not, and names match by exact
  // case.
  for (const char* text : {"1 ", "-1", "4", "99999999999999999999999", "", "C", "1.0"}) {
    EXPECT_EQ(mining::find_column(names, text), std::nullopt) << text;
  }
}

TEST(ColumnLookup, ClosestNames) {
  // Four edits turn "petal_widht" into "sepal_width", more into "petal_length".
  EXPECT_EQ(mining::closest_names(kIris, "petal_widht"),
            (std::vector<std::string>{"petal_width", "sepal_width", "petal_length"}));
  EXPECT_EQ(mining::closest_names(kIris, "CLASS", 1), (std::vector<std::string>{"class"}));
  // Ties go to the earlier column.
  EXPECT_EQ(mining::closest_names({"ab", "ac", "ad"}, "a", 2),
            (std::vector<std::string>{"ab", "ac"}));
  EXPECT_EQ(mining::closest_names_phrase({"x"}, "y"), "the closest column name is \"x\"");
  EXPECT_EQ(mining::closest_names_phrase({"x", "y"}, "y"),
            "the closest column names are \"y\" and \"x\"");
  EXPECT_EQ(mining::closest_names_phrase({}, "y"), "the table has no columns");
}

TEST(HeaderTableInput, ColumnsByNameOrNumber) {
  // Categorical "4" and "class" are the same column and collapse into one entry, whereas a
  // repeated right attribute is an error (see the next test). Column 4 may be in both sets.
  const pairmerge::ColumnChoice c =
      pairmerge::choose_columns(arguments({"class", "1"}, {"4", "petal_width", "class"}),
                                kIris, nullptr, "iris.csv");
  EXPECT_EQ(c.right, (std::vector<int>{1, 4}));  // a set, ascending
  EXPECT_EQ(c.categorical, (std::vector<int>{3, 4}));
}

TEST(HeaderTableInput, WrongColumnsNameTheArgument) {
  const std::string weight = "w";
  // Argument numbers count along the command line: right attributes start at 6, and the count of
  // categorical ones takes a place after them. With one right attribute that count is 7, so
  // "Class" is 9.
  const std::pair<pairmerge::Arguments, std::string> cases[] = {
      {arguments({"petal_widht"}),
       "argument 6 (right attribute): \"petal_widht\" is not a column of iris.csv; the closest "
       "column names are \"petal_width\", \"sepal_width\" and \"petal_length\""},
      {arguments({"class", "5"}),
       "argument 7 (right attribute): 5 is not an attribute of iris.csv, which has attributes 0 "
       "to 4"},
      {arguments({"class", "4"}),
       "argument 7 (right attribute): 4 names attribute 4 (\"class\"), which argument 6 names "
       "already"},
      {arguments({"0"}, {"class", "Class"}),
       "argument 9 (categorical attribute): \"Class\" is not a column of iris.csv; the closest "
       "column names are \"class\", \"sepal_width\" and \"petal_width\""},
      {arguments({"w"}),
       "argument 6 (right attribute): \"w\" is the weight column (--weight), not an attribute"},
  };
  // The weight name "w" is not in kIris, yet its case expects the weight message, so that check
  // must come before the unknown-name one.
  for (const auto& [a, message] : cases) EXPECT_EQ(choice_error(a, kIris, &weight), message);
}

TEST(HeaderTableInput, ReadsTheTableWithItsChoices) {
  TempDir dir;
  const std::string path =
      dir.write("data.csv", "n,kind,w,x\n1,b,2,5\n2,a,1,NA\n3,b,1,6\n4,c,1,7\n");
  pairmerge::MergeContext s(path, "out", {}, 1, "0");
  pairmerge::TableInput input;
  input.format = pairmerge::TableFormat::csv;
  input.weight_column = "w";
  input.drop_missing = true;
  std::ostringstream notes;
  const mining::AttributeNames names = pairmerge::read_header_table(
      s.problem, arguments({"x"}, {"n"}), input, 1, notes);
  EXPECT_EQ(notes.str(), path + ": left out 1 row with a missing value (--missing=drop)\n");
  // The weight column gets no attribute number: n, kind and x are 0, 1 and 2, although x is the
  // fourth column of the file.
  EXPECT_EQ(s.problem.attributes.right_attributes, (std::vector<int>{2}));
  EXPECT_EQ(s.problem.attributes.right_count, 1);
  // The named column and the column of texts.
  EXPECT_EQ(s.problem.attributes.categorical_attributes, (std::vector<int>{0, 1}));
  EXPECT_EQ(s.problem.attributes.categorical_count, 2);
  // "a" came only in the dropped row: "b" is 0, "c" is 1.
  EXPECT_EQ(s.problem.table.rows,
            (std::vector<std::vector<double>>{{1, 0, 5}, {3, 0, 6}, {4, 1, 7}}));
  // Only kept rows count: 2 + 1 + 1.
  EXPECT_EQ(s.problem.table.total_weight, 4);
  EXPECT_EQ(names.name(1), "kind");
  // Must be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(names.category(1, 1), nullptr);
  EXPECT_EQ(*names.category(1, 1), "c");
  EXPECT_EQ(names.category(0, 1), nullptr);  // a column of numbers
  EXPECT_EQ(names.category(1, 2), nullptr);  // no such code
  // A fractional code gives null and is not rounded to a neighbouring category.
  EXPECT_EQ(names.category(1, 0.5), nullptr);
}
