#include "pairsift/transaction_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "engine/input_error.h"
#include "pairsift/sift_context.h"
#include "test_support.h"
#include "row_values.h"

using testing_support::TempDir;

namespace {

struct ReadCase {
  const char* name;
  const char* content;
  int attribute_count;
  std::vector<std::vector<double>> rows;
};

pairsift::SiftContext reader_search(const std::string& path, std::ostringstream& console) {
  pairsift::SiftSettings settings;
  settings.input_file = path;
  settings.output_file = "out.txt";
  pairsift::SiftContext s(settings);
  s.console = &console;
  return s;
}

}  // namespace

TEST(TransactionReader, RowsCountsAndTokens) {
  const std::vector<ReadCase> cases = {
      {"three lines", "0 2\n\n1 2 5\n", 6, {{2, 0, 2}, {0}, {3, 1, 2, 5}}},
      {"empty file", "", 1, {}},
      {"blanks around and between", "  4   7 \n", 8, {{2, 4, 7}}},
      {"last line without line feed", "3\n1", 4, {{1, 3}, {1, 1}}},
      {"largest number 0", "0\n0\n", 1, {{1, 0}, {1, 0}}},
      // Repeats and numbers out of order name one attribute each; the row is sorted.
      {"out of order and repeated", "5 2 2 5 1\n", 6, {{3, 1, 2, 5}}},
      // Tabs and carriage returns belong to their token; text that is not a number is 0;
      // decimals are truncated toward zero, so -0.5 is attribute 0.
      {"leading zeros and nine digits", "007 123456789\n", 123456790, {{2, 7, 123456789}}},
      {"lenient conversion", "3.9 abc\r\n7\t -0.5\n", 8, {{2, 0, 3}, {2, 0, 7}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::ostringstream console;
    pairsift::SiftContext s = reader_search(dir.write("data.txt", c.content), console);
    pairsift::read_transactions(s);
    EXPECT_EQ(console.str(), "Reading in file\n");
    EXPECT_EQ(s.table.row_count, static_cast<int>(c.rows.size()));
    EXPECT_EQ(s.table.attribute_count, c.attribute_count);
    EXPECT_EQ(s.table.rows, c.rows);
  }
}

TEST(TransactionReader, RejectsNumbersThatNameNoAttribute) {
  struct ErrorCase {
    const char* content;
    const char* message;
  };
  const std::vector<ErrorCase> cases = {
      {"1 2\n3 -1\n", "data.txt: line 2: attribute number \"-1\" is negative"},
      {"nan\n", "data.txt: line 1: attribute number \"nan\" is not a number"},
      {"1\n\n2147483647\n",
       "data.txt: line 3: attribute number \"2147483647\" is too large (at most 2147483646)"},
      {"inf 2\n", "data.txt: line 1: attribute number \"inf\" is too large (at most 2147483646)"},
      {"4 -7\t\n", "data.txt: line 1: attribute number \"-7\\t\" is negative"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.content);
    TempDir dir;
    std::ostringstream console;
    dir.write("data.txt", c.content);
    testing_support::WorkingDirectory here(dir.path());
    pairsift::SiftContext s = reader_search("data.txt", console);
    try {
      pairsift::read_transactions(s);
      ADD_FAILURE() << "no error";
    } catch (const mining::InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(TransactionReader, LargestAcceptedNumberFitsTheAttributeCount) {
  TempDir dir;
  std::ostringstream console;
  pairsift::SiftContext s = reader_search(dir.write("data.txt", "2147483646.7\n"), console);
  pairsift::read_transactions(s);
  EXPECT_EQ(s.table.attribute_count, 2147483647);
}

TEST(TransactionReader, MissingFileOrDirectoryIsAnInputError) {
  TempDir dir;
  // A directory would otherwise read as an empty file and give a run over no rows.
  for (const std::string& path : {dir.file("absent.txt"), dir.path().string()}) {
    SCOPED_TRACE(path);
    std::ostringstream console;
    pairsift::SiftContext s = reader_search(path, console);
    try {
      pairsift::read_transactions(s);
      ADD_FAILURE() << "no error";
    } catch (const mining::InputError& e) {
      EXPECT_EQ(std::string(e.what()), "Input file cannot be opened ");
    }
    EXPECT_EQ(console.str(), "Reading in file\n");
  }
}

TEST(TransactionReader, NulByteBelongsToItsToken) {
  // Only the blank separates: a NUL byte ends the number but not the token, so "12<NUL>7"
  // is attribute 12 alone and a token that starts with a NUL is text that is no number (0).
  using namespace std::string_literals;
  TempDir dir;
  std::ostringstream console;
  pairsift::SiftContext s = reader_search(dir.write("data.txt", "12\0"s "7 3\n\0"s "5 4\n"), console);
  pairsift::read_transactions(s);
  EXPECT_EQ(s.table.attribute_count, 13);
  EXPECT_EQ(s.table.rows, (std::vector<std::vector<double>>{{2, 3, 12}, {2, 0, 4}}));
}

namespace {

mining::Table parse(const std::string& content) {
  std::istringstream in(content);
  mining::Table table;
  pairsift::parse_transactions(in, "data.txt", table);
  return table;
}

}  // namespace

TEST(TransactionReader, TenDigitTokensAreCheckedNotWrapped) {
  EXPECT_EQ(parse("0 1234567890\n").attribute_count, 1234567891);
  EXPECT_EQ(parse("0000000000012\n").attribute_count, 13);
  for (const char* content : {"0 2147483648\n", "9999999999\n", "0 2147483647\n"}) {
    EXPECT_THROW(parse(content), mining::InputError) << content;
  }
}

TEST(TransactionReader, WindowsLineEndsReadAsUnixOnes) {
  // A blank before the carriage return, or an empty line, would otherwise list attribute 0.
  const mining::Table unix_rows = parse("3 5\n\n1 2 \n7\n");
  const mining::Table windows_rows = parse("3 5\r\n\r\n1 2 \r\n7\r\n");
  EXPECT_EQ(windows_rows.rows, unix_rows.rows);
  EXPECT_EQ(testing_support::row_values(windows_rows.rows[1]), (std::vector<double>{0}));
}

TEST(TransactionReader, ByteOrderMarkAtTheStartIsSkipped) {
  // With or without a mark (and Windows line ends), the same rows; the mark would otherwise
  // turn the first token into "\xEF\xBB\xBF5", read as attribute 0.
  const mining::Table plain = parse("5 9\n2\n");
  for (const char* marked : {"\xEF\xBB\xBF" "5 9\n2\n", "\xEF\xBB\xBF" "5 9\r\n2\r\n"}) {
    const mining::Table table = parse(marked);
    EXPECT_EQ(table.rows, plain.rows);
    EXPECT_EQ(table.attribute_count, plain.attribute_count);
  }
  // A file holding the mark alone is an empty file; an empty line after it is one empty row.
  EXPECT_EQ(parse("\xEF\xBB\xBF").row_count, 0);
  EXPECT_EQ(parse("\xEF\xBB\xBF\n").rows, (std::vector<std::vector<double>>{{0}}));
  // Only at the very start: a mark further on, or part of one, is a token (attribute 0).
  EXPECT_EQ(parse("5\n\xEF\xBB\xBF" "9\n").rows, (std::vector<std::vector<double>>{{1, 5}, {1, 0}}));
  EXPECT_EQ(parse("\xEF\xBB" "7\n").rows, (std::vector<std::vector<double>>{{1, 0}}));
  EXPECT_EQ(parse(" \xEF\xBB\xBF" "7\n").rows, (std::vector<std::vector<double>>{{1, 0}}));
}

// A file named as one of names (.csv, .tsv, .basket) whose first line is no list of numbers
// points to --format: in the error line when the line is refused, in one warning line when it
// reads leniently; the rows, and every file of another name, stay as they were.
TEST(TransactionReader, NamedFileWithNamesPointsToTheFormats) {
  struct Case {
    const char* file;
    const char* content;
    const char* warning;  // on the error stream; "" for none
    const char* error;    // "" when the file reads
  };
  const std::vector<Case> cases = {
      {"shop.csv", "milk,bread\n1\n", "shop.csv: line 1: \"milk,bread\" is not an attribute "
       "number and reads as attribute 0 (the only such token); a file of item names reads with "
       "--format=baskets or --format=onehot\n", ""},
      {"shop.BASKET", "3 4eggs 5\n", "shop.BASKET: line 1: \"4eggs\" is not an attribute number "
       "and reads as attribute 4 (the only such token); a file of item names reads with "
       "--format=baskets\n", ""},
      {"shop.tsv", "a\tb\n", "shop.tsv: line 1: \"a\\tb\" is not an attribute number and reads "
       "as attribute 0 (the only such token); a file of item names reads with --format=baskets "
       "or --format=onehot, with --separator=tab\n", ""},
      {"shop.basket", "nan,milk\n", "", "shop.basket: line 1: attribute number \"nan,milk\" is "
       "not a number (a file of item names reads with --format=baskets)"},
      // Names on a later line and other file names: the warning without the hint; numbers
      // only: nothing.
      {"shop.csv", "1 2\nmilk\n", "shop.csv: line 2: \"milk\" is not an attribute number and "
       "reads as attribute 0 (the only such token)\n", ""},
      {"shop.csv", "1 2.5\n", "", ""},
      {"shop.txt", "milk,bread\n", "shop.txt: line 1: \"milk,bread\" is not an attribute number "
       "and reads as attribute 0 (the only such token)\n", ""},
      {"csv", "milk\n", "csv: line 1: \"milk\" is not an attribute number and reads as "
       "attribute 0 (the only such token)\n", ""},
      {"shop.txt", "nan\n", "", "shop.txt: line 1: attribute number \"nan\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.content);
    TempDir dir;
    dir.write(c.file, c.content);
    testing_support::WorkingDirectory here(dir.path());
    std::ostringstream console;
    std::ostringstream errors;
    pairsift::SiftContext s = reader_search(c.file, console);
    s.errors = &errors;
    try {
      pairsift::read_transactions(s);
      EXPECT_EQ("", std::string(c.error));
    } catch (const mining::InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(errors.str(), c.warning);
    EXPECT_EQ(console.str(), "Reading in file\n");
  }
}

// Tokens of a few digits take a quicker road than the conversion every other token gets;
// both must give what atof gives the token, truncated: random lines of plain, padded, signed,
// fractional, exponent and half-numeric tokens, out of order and repeated, read as a row set
// of those numbers, and the first token that is not wholly a number noted as before.
TEST(TransactionReader, QuickAndPlainTokensReadAlike) {
  const char* const pieces[] = {"0",   "7",  "12",  "007", "999999999", "0000000012", "3x",
                                "-0",  "+5", "1e2", "\t4", "5.9",       "12",         "\r"};
  std::mt19937 random(3);
  std::string text;
  std::vector<std::vector<double>> expected;
  long long first_lenient_line = 0;
  for (int line = 1; line <= 3000; ++line) {
    std::vector<int> numbers;
    const int tokens = static_cast<int>(random() % 6);
    for (int k = 0; k < tokens; ++k) {
      const std::string token = pieces[random() % (sizeof pieces / sizeof *pieces)];
      if (token == "\r") continue;  // a carriage return only where it ends the line
      text += token + std::string(1 + random() % 2, ' ');
      char* end = nullptr;
      numbers.push_back(static_cast<int>(std::trunc(std::strtod(token.c_str(), &end))));
      if (*end != '\0' && first_lenient_line == 0) first_lenient_line = line;
    }
    text += random() % 3 == 0 ? "\r\n" : "\n";
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<double> row{static_cast<double>(numbers.size())};
    row.insert(row.end(), numbers.begin(), numbers.end());
    expected.push_back(row);
  }
  std::istringstream in(text);
  mining::Table table;
  pairsift::LenientToken lenient;
  pairsift::parse_transactions(in, "data.txt", table, &lenient);
  EXPECT_EQ(table.rows, expected);
  EXPECT_EQ(table.attribute_count, 999999999 + 1);
  EXPECT_EQ(lenient.line, first_lenient_line);
}
