/*
 * Follows item names from a left file to a numbered table: the names are read with their line
 * numbers, their count is compared with n, and the items then get numbers with which the coded
 * rows are rewritten. The vector returned by number_items links the last steps, as it maps each
 * code to its number for both the name list and the rows. Refusals arrive as mining::InputError.
 */
#include "pairsift/item_numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/named_input.h"
#include "test_support.h"

using testing_support::TempDir;

namespace {

// Gives the message of a failed read, or "no error" when nothing was thrown, so a missing refusal
// shows up as a plain mismatch.
std::string left_error(const std::string& content) {
  TempDir dir;
  const std::string file = dir.write("left.txt", content);
  try {
    pairsift::read_left_items(file);
  } catch (const mining::InputError& e) {
    std::string message = e.what();
    // The temporary folder's path differs between runs, so it is cut down to the bare file name
    // before comparing. The check for npos is needed because replace throws at that position.
    const std::size_t at = message.find(file);
    if (at != std::string::npos) message.replace(at, file.size(), "left.txt");
    return message;
  }
  return "no error";
}

}  // namespace

TEST(ItemNumbering, LeftFileNamesOneItemALine) {
  TempDir dir;
  // A mark, Windows line ends, blanks around names and lines of blanks.
  const std::vector<pairsift::LeftItem> items = pairsift::read_left_items(
      dir.write("left.txt", "\xEF\xBB\xBF" "whole milk\r\n\r\n  \t\n bread, white \r\nsoda"));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "whole milk");
  EXPECT_EQ(items[0].line, 1);
  EXPECT_EQ(items[1].name, "bread, white");
  EXPECT_EQ(items[1].line, 4);
  EXPECT_EQ(items[2].name, "soda");
  EXPECT_EQ(items[2].line, 5);
  EXPECT_TRUE(pairsift::read_left_items(dir.write("empty.txt", "")).empty());
}

TEST(ItemNumbering, LeftFileErrorsNameTheLine) {
  EXPECT_EQ(left_error("milk\nbread\n milk\n"),
            "option --left: left.txt lines 1 and 3 both name \"milk\"");
  EXPECT_EQ(left_error("milk\nbre\x1b[2Jad\n"),
            "option --left: left.txt line 2: a name must not hold the control character 0x1B");
  TempDir dir;
  EXPECT_THROW(pairsift::read_left_items(dir.file("absent.txt")), mining::InputError);
  try {
    pairsift::read_left_items(dir.path().string());
    ADD_FAILURE() << "a folder read as a left file";
  } catch (const mining::InputError& e) {
    // Only part of the message is searched for, as the rest may hold the temporary path.
    EXPECT_NE(std::string(e.what()).find("is a folder, not a file"), std::string::npos);
  }
}

TEST(ItemNumbering, NMustCountTheLeftItems) {
  const std::vector<pairsift::LeftItem> two = {{"milk", 1}, {"bread", 2}};
  EXPECT_NO_THROW(pairsift::check_left_items(2, two, "left.txt"));
  struct Case {
    int n;
    std::vector<pairsift::LeftItem> left;
    const char* message;
  };
  // n may be too large or too small, and an empty left list is compared like any other: n = 1
  // against no items asks for 0.
  const std::vector<Case> cases = {
      {3, two,
       "argument 10 (number_of_right_attributes): 3 left attributes, but --left left.txt names "
       "2 left items; n must be 2"},
      {0, {{"milk", 1}},
       "argument 10 (number_of_right_attributes): 0 left attributes, but --left left.txt names "
       "1 left item; n must be 1"},
      {1, {},
       "argument 10 (number_of_right_attributes): 1 left attributes, but --left left.txt names "
       "0 left items; n must be 0"},
  };
  for (const Case& c : cases) {
    try {
      pairsift::check_left_items(c.n, c.left, "left.txt");
      ADD_FAILURE() << "no error for n = " << c.n;
    } catch (const mining::InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ItemNumbering, LeftFirstThenByteOrderAndRowsRenumbered) {
  pairsift::CodedNames coded;
  // Codes are positions in names. The left items come first in the order of their file: kiwi (code
  // 3) gets 0 and pear (code 0) gets 1. Banana precedes apple because an upper-case B is the
  // smaller byte, giving 2 and 3. Code 2, fig, is not held and gets -1.
  coded.names = {"pear", "apple", "fig", "kiwi", "Banana"};
  coded.held = {true, true, false, true, true};
  const std::vector<int> number_of_code =
      pairsift::number_items(coded, {{"kiwi", 1}, {"pear", 2}}, {"data.csv", "left.txt", true});
  EXPECT_EQ(number_of_code, (std::vector<int>{1, 3, -1, 0, 2}));
  EXPECT_EQ(pairsift::names_by_number(coded, number_of_code),
            (std::vector<std::string>{"kiwi", "pear", "Banana", "apple"}));

  // Rows in the order added, their numbers ascending: short rows and long ones (sorted
  // another way) alike.
  pairsift::CodedRows rows;
  // These codes become 0, 1 and 3, stored below as {3, 0, 1, 3}: the length comes first, then the
  // numbers in ascending order. The empty row is kept as {0}.
  rows.add({3, 0, 1});
  rows.add({});
  rows.add({4});
  std::vector<int> long_codes;
  std::vector<double> long_row = {20};
  for (int k = 0; k < 20; ++k) {
    long_codes.push_back(19 - k);
    long_row.push_back(k);
  }
  rows.add(long_codes);
  EXPECT_EQ(rows.rows(), 4);
  // The listed items of all rows: 3 + 0 + 1 + 20.
  EXPECT_EQ(rows.listed(), 24);
  std::vector<int> numbers = number_of_code;
  for (int c = 5; c < 20; ++c) numbers.push_back(c - 1);  // codes 5.. become 4..18
  // The long row uses code 2 as well, so its -1 must give way to a real number. With 19 the codes
  // 0 to 19 cover the numbers 0 to 19 once each, as long_row expects.
  numbers[2] = 19;
  mining::Table table;
  rows.number_into(table, numbers);
  EXPECT_EQ(table.rows, (std::vector<std::vector<double>>{{3, 0, 1, 3}, {0}, {1, 2}, long_row}));
  EXPECT_EQ(table.row_count, 4);
  EXPECT_EQ(table.attribute_count, 20);
  // Numbering empties the source, so the coded rows can be turned into a table only once.
  EXPECT_EQ(rows.rows(), 0);
}
