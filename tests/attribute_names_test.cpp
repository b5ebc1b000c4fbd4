/*
 * Checks how read_attribute_names turns a text file into names looked up by zero-based attribute
 * number, and which files it refuses. The tests write their input into a TempDir and read it back
 * from disk, so line ends and odd bytes reach the reader unchanged. Refusals are compared by the
 * text of the InputError that comes back.
 */
#include "engine/attribute_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/input_error.h"
#include "test_support.h"

TEST(AttributeNames, LineKNamesAttributeKMinusOne) {
  const testing_support::TempDir dir;
  // The empty second line still uses up number 1, so petal is attribute 2 and the size is 4.
  const std::string file = dir.write("names.txt", "sepal length\r\n\npetal\nlast");
  const mining::AttributeNames names = mining::read_attribute_names(file);
  EXPECT_EQ(names.size(), 4);
  EXPECT_EQ(names.name(0), "sepal length");  // the carriage return belongs to the line end
  EXPECT_EQ(names.name(1), "1");             // an empty line: the number
  EXPECT_EQ(names.name(2), "petal");
  EXPECT_EQ(names.name(3), "last");          // no line end after the last name
  EXPECT_EQ(names.name(4), "4");             // beyond the file: the number
  EXPECT_EQ(mining::AttributeNames().name(12), "12");
}

TEST(AttributeNames, LinesMayGiveTheirAttributeNumberFirst) {
  const testing_support::TempDir dir;
  // Numbered and plain lines mix: rolls has no number and gets 2 from its position.
  const std::string file = dir.write("items.txt", "0\twhole milk\n1\tother vegetables\r\nrolls\n");
  const mining::AttributeNames names = mining::read_attribute_names(file);
  EXPECT_EQ(names.name(0), "whole milk");
  EXPECT_EQ(names.name(1), "other vegetables");
  EXPECT_EQ(names.name(2), "rolls");
}

TEST(AttributeNames, ByteOrderMarkAtTheStartIsSkipped) {
  const testing_support::TempDir dir;
  // The literal is split after the mark because a hex escape takes in all hex digits that follow,
  // and the c of colour is one.
  const mining::AttributeNames names =
      mining::read_attribute_names(dir.write("bom.txt", "\xEF\xBB\xBF" "colour\nsize\n"));
  EXPECT_EQ(names.name(0), "colour");
  EXPECT_EQ(names.name(1), "size");
}

TEST(AttributeNames, UnusableFilesAreOneErrorNamingTheFile) {
  const testing_support::TempDir dir;
  const std::string tabbed = dir.write("tabbed.txt", "a\nb\tc\n");
  // The says text is a part of the message, not the whole. The NUL case passes its length, 4,
  // because a string built from the bare literal would end at the zero byte.
  const struct {
    std::string file;
    std::string says;
  } cases[] = {
      {dir.file("absent.txt"), "cannot open " + dir.file("absent.txt")},
      {dir.path().string(), "is a folder"},
      {tabbed, tabbed + " line 2: a name with a tab must be \"1<tab><name>\""},
      {dir.write("two_tabs.txt", "0\ta\tb\n"), "line 1: a name must not hold a tab"},
      {dir.write("cr.txt", "a\nb\rc\n"), "line 2: a name must not hold the control character "
                                         "0x0D (carriage return)"},
      {dir.write("nul.txt", std::string("a\0b\n", 4)), "line 1: a name must not hold the "
                                                       "control character 0x00 (NUL)"},
      {dir.write("escape.txt", "x\ny\nz\x1b[31m\n"), "line 3: a name must not hold the "
                                                     "control character 0x1B (escape)"},
      {dir.write("delete.txt", "0\tdel\x7f\n"), "line 1: a name must not hold the control "
                                                "character 0x7F"},
  };
  for (const auto& c : cases) {
    try {
      mining::read_attribute_names(c.file);
      // ADD_FAILURE records the failure and goes on, so the remaining files are still tried.
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const mining::InputError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("--names"), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}
