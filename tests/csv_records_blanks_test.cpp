// Blanks around quoted fields (CsvRecordReader::allow_blanks_around_quotes), as hand-written
// lists of names have them.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/csv_records.h"
#include "engine/input_error.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

Records read_all(const std::string& text, bool blanks, char separator = ',',
                 std::size_t block_size = mining::CsvRecordReader::kBlockSize) {
  std::istringstream in(text);
  mining::CsvRecordReader reader(in, separator, "data.csv", block_size);
  reader.allow_blanks_around_quotes(blanks);
  Records records;
  std::vector<mining::CsvField> fields;
  while (reader.next(fields)) {
    records.emplace_back();
    for (const mining::CsvField& f : fields) records.back().emplace_back(f.text);
  }
  return records;
}

std::string error_of(const std::string& text, char separator = ',') {
  try {
    read_all(text, true, separator);
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(CsvRecordsBlanks, BlanksAroundQuotesAreNoPartOfTheField) {
  struct Case {
    const char* text;
    char separator;
    Records with_blanks;     // allowed
    Records as_rfc_4180;     // the default: the quote after a blank is an ordinary character
  };
  const std::vector<Case> cases = {
      {"a, \"b, c\" ,d\n", ',', {{"a", "b, c", "d"}}, {{"a", " \"b", " c\" ", "d"}}},
      {"  \"x\"\t\n", ',', {{"x"}}, {{"  \"x\"\t"}}},
      // Blanks elsewhere stay: only those around a quote are skipped.
      {" x ,y\n", ',', {{" x ", "y"}}, {{" x ", "y"}}},
      // A tab that separates is no blank; a space still is.
      {"a\t \"b\tc\" \td\n", '\t', {{"a", "b\tc", "d"}}, {{"a", " \"b", "c\" ", "d"}}},
      // Before the line end, Windows or Unix, and at the end of the input.
      {"x, \"a\"  \r\n \"b\" ", ',', {{"x", "a"}, {"b"}}, {{"x", " \"a\"  "}, {" \"b\" "}}},
      // Doubled quotes and a line end inside quotes read as without blanks.
      {" \"say \"\"hi\"\"\" , \"two\nlines\"\n", ',', {{"say \"hi\"", "two\nlines"}},
       {{" \"say \"\"hi\"\"\" ", " \"two"}, {"lines\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_all(c.text, true, c.separator), c.with_blanks);
    EXPECT_EQ(read_all(c.text, false, c.separator), c.as_rfc_4180);
  }
}

TEST(CsvRecordsBlanks, TextAfterTheBlanksBehindAQuoteIsAnError) {
  EXPECT_EQ(error_of("a, \"b\" c\n"),
            "data.csv: line 1, column 2: text after the closing quote of a quoted field: \"c\" "
            "(a quote inside a quoted field is written twice)");
  EXPECT_EQ(error_of("a\n  \"b\n"),
            "data.csv: line 2, column 1: the quoted field that starts here has no closing quote");
}

// Random records with blanks around quoted fields read the same with every block size, so
// the look-ahead over blanks is right wherever a block ends.
TEST(CsvRecordsBlanks, SameRecordsWhereverABlockEnds) {
  std::mt19937 random(17);
  const std::string pieces[] = {"a", "b c", " ", "  ", "\t", "\"q\"", " \"q, r\" ", "\"\"",
                                "\"x\"\"y\"", "\"l\r\nm\"", ","};
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 6);
    for (int l = 0; l < lines; ++l) {
      const int parts = static_cast<int>(random() % 8);
      for (int p = 0; p < parts; ++p) text += pieces[random() % std::size(pieces)];
      text += random() % 2 ? "\r\n" : "\n";
    }
    SCOPED_TRACE(text);
    Records whole;
    std::string whole_error;
    try {
      whole = read_all(text, true);
    } catch (const mining::InputError& e) {
      whole_error = e.what();
    }
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
      SCOPED_TRACE(block);
      try {
        EXPECT_EQ(read_all(text, true, ',', block), whole);
        EXPECT_EQ(whole_error, "");
      } catch (const mining::InputError& e) {
        EXPECT_EQ(std::string(e.what()), whole_error);
      }
    }
  }
}
