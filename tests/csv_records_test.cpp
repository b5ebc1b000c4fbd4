#include "engine/csv_records.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_error.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// Every record of text, split with separator.
Records split_all(const std::string& text, char separator = ',') {
  std::istringstream in(text);
  mining::CsvRecordReader reader(in, separator, "data.csv");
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
    split_all(text, separator);
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(CsvRecords, SplitsFieldsAsRfc4180) {
  struct Case {
    const char* label;
    std::string text;
    char separator;
    Records records;
  };
  const Case cases[] = {
      {"plain", "a,b,c\n1,2,3\n", ',', {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"no line end at the end", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
      {"Windows line ends", "a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"empty fields", ",a,,\n", ',', {{"", "a", "", ""}}},
      {"an empty line is one empty field", "a\n\nb\n", ',', {{"a"}, {""}, {"b"}}},
      {"quoted separator, quote and line end", "\"a,b\",\"say \"\"hi\"\"\",\"x\ny\"\n", ',',
       {{"a,b", "say \"hi\"", "x\ny"}}},
      {"Windows line end inside quotes reads as a line feed", "\"x\r\ny\"\r\n", ',',
       {{"x\ny"}}},
      {"a lone carriage return is data", "a\rb,\"c\rd\"\n", ',', {{"a\rb", "c\rd"}}},
      {"a carriage return at the very end is data", "a\r", ',', {{"a\r"}}},
      {"a quote inside an unquoted field is data", "5'6\",x\n", ',', {{"5'6\"", "x"}}},
      {"an empty quoted field", "\"\",\"\"\n", ',', {{"", ""}}},
      {"quoted field at the end of the input", "a,\"b\"", ',', {{"a", "b"}}},
      {"tabs", "a\tb c\t\"d\te\"\n", '\t', {{"a", "b c", "d\te"}}},
      {"commas are data between tabs", "a,b\tc\n", '\t', {{"a,b", "c"}}},
      {"byte-order mark skipped", "\xEF\xBB\xBF" "a,b\n", ',', {{"a", "b"}}},
      {"part of a mark is data", "\xEF\xBB" "a\n", ',', {{"\xEF\xBB" "a"}}},
      {"a mark later is data", "a\n\xEF\xBB\xBF" "b\n", ',', {{"a"}, {"\xEF\xBB\xBF" "b"}}},
      {"empty input", "", ',', {}},
      {"a mark alone", "\xEF\xBB\xBF", ',', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_all(c.text, c.separator), c.records) << c.label;
}

TEST(CsvRecords, MalformedQuotingNamesLineAndColumn) {
  const std::string unclosed = ": the quoted field that starts here has no closing quote";
  const std::string stray = ": text after the closing quote of a quoted field: ";
  const std::string twice = " (a quote inside a quoted field is written twice)";
  const std::pair<std::string, std::string> cases[] = {
      {"a,\"b", "data.csv: line 1, column 2" + unclosed},
      {"x,y\n\"multi\nline", "data.csv: line 2, column 1" + unclosed},
      {"a,\"b\"c,d\n", "data.csv: line 1, column 2" + stray + "\"c\"" + twice},
      // Lines count the line ends inside quotes.
      {"\"a\nb\",c\nd,\"e\"f\n", "data.csv: line 3, column 2" + stray + "\"f\"" + twice},
      {"\"ab\"\r x\n", "data.csv: line 1, column 1" + stray + "\"\\r x\"" + twice},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

TEST(CsvRecords, FieldsKnowTheirLineAndQuoting) {
  std::istringstream in("a,\"b\nc\",d\ne\n");
  mining::CsvRecordReader reader(in, ',', "data.csv");
  std::vector<mining::CsvField> f;
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(reader.line(), 1);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[2].line, 2);  // after the line end inside the quotes
  EXPECT_TRUE(f[1].quoted);
  EXPECT_FALSE(f[0].quoted);
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(reader.line(), 3);
  EXPECT_FALSE(reader.next(f));
  EXPECT_TRUE(f.empty());
}

TEST(CsvRecords, KeepsAtMostTheFieldsAskedForButCountsThemAll) {
  std::istringstream in("1,2,3,\"4\",5,6\nx\n");
  mining::CsvRecordReader reader(in, ',', "data.csv");
  std::vector<mining::CsvField> f;
  ASSERT_TRUE(reader.next(f, 2));
  EXPECT_EQ(f.size(), 2u);
  EXPECT_EQ(reader.field_count(), 6u);
  ASSERT_TRUE(reader.next(f, 2));
  EXPECT_EQ(f[0].text, "x");
  EXPECT_EQ(reader.field_count(), 1u);
}

// Records written the way RFC 4180 lays them out (quoted where needed, or at random; line
// ends CR LF or LF at random, inside quotes too), records of length target bytes in all, with
// a field of long_field bytes and a record of wide_record fields among them.
struct WrittenRecords {
  Records records;
  std::vector<long long> lines;
  std::string text;
};

WrittenRecords write_records(char separator, unsigned seed, std::size_t target,
                             int long_field, int wide_record) {
  std::mt19937 random(seed);
  const std::string alphabet = std::string("ab1.-\"\n\r ") + separator;
  const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  WrittenRecords w;
  long long line = 1;
  while (w.text.size() < target) {
    std::vector<std::string> record;
    const int fields = w.records.size() == 40 ? wide_record : 1 + pick(6);
    for (int k = 0; k < fields; ++k) {
      std::string field;
      const int length = w.records.size() == 20 && k == 0 ? long_field : pick(12);
      for (int i = 0; i < length; ++i) field += alphabet[pick(static_cast<int>(alphabet.size()))];
      // A carriage return right before a line feed is a line end, also inside quotes.
      for (std::size_t at; (at = field.find("\r\n")) != std::string::npos;) field[at] = 'r';
      record.push_back(field);
    }
    w.lines.push_back(line);
    for (int k = 0; k < fields; ++k) {
      if (k > 0) w.text += separator;
      const std::string& f = record[k];
      const bool needs_quotes =
          f.find_first_of(std::string("\"\n\r") + separator) != std::string::npos;
      if (needs_quotes || pick(4) == 0) {
        w.text += '"';
        for (char c : f) {
          if (c == '"') w.text += '"';
          if (c == '\n') {
            ++line;
            if (pick(2) == 0) w.text += '\r';
          }
          w.text += c;
        }
        w.text += '"';
      } else {
        w.text += f;  // a record of one empty field is an empty line, and reads back as one
      }
    }
    w.text += pick(2) == 0 ? "\r\n" : "\n";
    ++line;
    w.records.push_back(std::move(record));
  }
  // The last line end is optional, unless it ends an empty line.
  const std::size_t end_length = w.text[w.text.size() - 2] == '\r' ? 2 : 1;
  if (w.text.size() > end_length && w.text[w.text.size() - end_length - 1] != '\n') {
    w.text.erase(w.text.size() - end_length);
  }
  return w;
}

// The records of w as read with blocks of block_size: the first that differs, or "".
std::string first_difference(const WrittenRecords& w, char separator, std::size_t block_size) {
  std::istringstream in(w.text);
  mining::CsvRecordReader reader(in, separator, "data.csv", block_size);
  std::vector<mining::CsvField> f;
  const std::string where = "block size " + std::to_string(block_size) + ", record ";
  for (std::size_t r = 0; r < w.records.size(); ++r) {
    if (!reader.next(f)) return where + std::to_string(r) + ": missing";
    if (reader.line() != w.lines[r]) return where + std::to_string(r) + ": line";
    if (f.size() != w.records[r].size()) return where + std::to_string(r) + ": field count";
    for (std::size_t k = 0; k < f.size(); ++k) {
      if (f[k].text != w.records[r][k]) {
        return where + std::to_string(r) + ", field " + std::to_string(k) + ": \"" +
               std::string(f[k].text) + "\" for \"" + w.records[r][k] + "\"";
      }
    }
  }
  if (reader.next(f)) return where + "a record too many";
  return "";
}

// Written records read back as they were wherever the reading blocks happen to end: with
// tiny blocks every byte of the text lies at some block's end, and with the real one a field
// longer than a block and a record of many fields grow it.
TEST(CsvRecords, WrittenRecordsReadBackWhereverABlockEnds) {
  for (const char separator : {',', '\t'}) {
    const WrittenRecords small = write_records(separator, 7, 6000, 40, 30);
    for (const std::size_t block : {1, 2, 3, 4, 5, 7, 8, 13, 64}) {
      EXPECT_EQ(first_difference(small, separator, block), "");
    }
    const WrittenRecords large = write_records(separator, 11, std::size_t{1} << 20, 400000, 60000);
    EXPECT_EQ(first_difference(large, separator, mining::CsvRecordReader::kBlockSize), "");
  }
}
