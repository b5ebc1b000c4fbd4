#include "pairmerge/csv_table_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/field_values.h"
#include "engine/input_error.h"
#include "engine/table.h"
#include "pairmerge/table_reader.h"

namespace {

struct Read {
  mining::Table table;
  pairmerge::CsvTableColumns columns;
};

pairmerge::CsvTableSettings settings_of(char separator = ',', std::string weight = "",
                                        bool drop = false) {
  pairmerge::CsvTableSettings s;
  s.separator = separator;
  s.weight_column = std::move(weight);
  s.missing = drop ? pairmerge::MissingValues::drop : pairmerge::MissingValues::refuse;
  return s;
}

Read read(const std::string& text, const pairmerge::CsvTableSettings& settings = settings_of(),
          std::int64_t available = 0) {
  std::istringstream in(text);
  Read r;
  pairmerge::parse_csv_table(in, "data.csv", available, settings, r.table, r.columns);
  return r;
}

std::string error_of(const std::string& text,
                     const pairmerge::CsvTableSettings& settings = settings_of(),
                     std::int64_t available = 0) {
  try {
    read(text, settings, available);
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

using Rows = std::vector<std::vector<double>>;

}  // namespace

TEST(FieldValues, KindsOfFields) {
  struct Case {
    const char* text;
    mining::FieldKind kind;
    double value;
  };
  using K = mining::FieldKind;
  const Case cases[] = {
      {"", K::missing, 0},          {"  ", K::missing, 0},       {"NA", K::missing, 0},
      {"NaN", K::missing, 0},       {"nan", K::missing, 0},      {" -nan ", K::missing, 0},
      {"1", K::number, 1},          {" 2.5\t", K::number, 2.5},  {"+3", K::number, 3},
      {"-4e2", K::number, -400},    {".5", K::number, 0.5},      {"5.", K::number, 5},
      {"1e-400", K::number, 0},     {"inf", K::not_finite, 0},   {"-Infinity", K::not_finite, 0},
      {"1e999", K::not_finite, 0},  {"na", K::text, 0},          {"N/A", K::text, 0},
      {"0x10", K::text, 0},         {"1,5", K::text, 0},         {"+-1", K::text, 0},
      {"++1", K::text, 0},          {"1 2", K::text, 0},         {"1e", K::text, 0},
      {"e5", K::text, 0},           {"setosa", K::text, 0},      {"+", K::text, 0},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    EXPECT_EQ(mining::read_field(c.text, value), c.kind) << c.text;
    if (c.kind == K::number) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// A number reads to the same double as the weighted table's conversion (strtod) reads it,
// to the last bit, so a table and its CSV copy give the same search.
TEST(FieldValues, NumbersReadAsStrtodReadsThem) {
  std::mt19937 random(3);
  const auto digits = [&random](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    text += digits(1 + static_cast<int>(random() % 18));
    if (random() % 2) {
      text += '.';
      text += digits(static_cast<int>(random() % 20));
    }
    if (random() % 3 == 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 700) - 350);
    }
    double value = 0.0;
    const mining::FieldKind kind = mining::read_field(text, value);
    const double expected = std::strtod(text.c_str(), nullptr);
    if (std::isinf(expected)) {
      EXPECT_EQ(kind, mining::FieldKind::not_finite) << text;
    } else {
      ASSERT_EQ(kind, mining::FieldKind::number) << text;
      EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
    }
  }
}

TEST(CsvTableReader, ReadsColumnsWeightsAndNames) {
  const Read r = read("x,w,y\n0.5,3,17.25\n0.75,1,2\n", settings_of(',', "w"));
  EXPECT_EQ(r.table.row_count, 2);
  EXPECT_EQ(r.table.attribute_count, 2);
  EXPECT_EQ(r.table.rows, (Rows{{0.5, 17.25}, {0.75, 2}}));
  EXPECT_EQ(r.table.weights, (std::vector<int>{3, 1}));
  EXPECT_EQ(r.table.total_weight, 4);
  EXPECT_EQ(r.columns.names, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(r.columns.text_attributes().empty());
  // Without a weight column every row weighs 1, and the weight column is an attribute; the
  // weight column may also be given by its number among all columns.
  const Read unweighted = read("x,w,y\n0.5,3,17.25\n0.75,1,2\n");
  EXPECT_EQ(unweighted.table.weights, (std::vector<int>{1, 1}));
  EXPECT_EQ(unweighted.table.attribute_count, 3);
  EXPECT_EQ(read("x,w,y\n0.5,3,17.25\n", settings_of(',', "1")).table.rows, (Rows{{0.5, 17.25}}));
}

// The same data as a weighted table and as CSV give one table in memory.
TEST(CsvTableReader, SameTableAsTheWeightedTableReader) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    const int rows = 1 + static_cast<int>(random() % 40);
    const int attributes = 1 + static_cast<int>(random() % 5);
    std::string weighted = std::to_string(rows) + "\n" + std::to_string(attributes) + "\n";
    std::string csv;
    for (int a = 0; a < attributes; ++a) {
      csv += 'a';
      csv += std::to_string(a);
      csv += ',';
    }
    csv += "weight\n";
    for (int r = 0; r < rows; ++r) {
      for (int a = 0; a < attributes; ++a) {
        char text[40];
        const double v = (static_cast<int>(random() % 2001) - 1000) / 8.0;
        const char* formats[] = {"%g", "%.17g", "%e", "%.3f"};
        std::snprintf(text, sizeof text, formats[random() % 4], random() % 7 == 0 ? -0.0 : v);
        weighted += std::string(text) + " ";
        csv += std::string(text) + ",";
      }
      const std::string weight = std::to_string(random() % 4 + (r == 0 ? 1 : 0));
      weighted += weight + "\n";
      csv += weight + "\n";
    }
    std::istringstream in(weighted);
    mining::Table expected;
    pairmerge::parse_table(in, "data.txt", static_cast<std::int64_t>(weighted.size()), 0,
                           expected);
    const Read r = read(csv, settings_of(',', "weight"));
    EXPECT_EQ(r.table.row_count, expected.row_count);
    EXPECT_EQ(r.table.attribute_count, expected.attribute_count);
    EXPECT_EQ(r.table.weights, expected.weights);
    EXPECT_EQ(r.table.total_weight, expected.total_weight);
    ASSERT_EQ(r.table.rows, expected.rows) << csv;
    for (const auto& row : r.table.rows) {
      for (double v : row) EXPECT_FALSE(std::signbit(v) && v == 0.0) << "-0 is read as 0";
    }
  }
}

TEST(CsvTableReader, TextColumnsAreCodedInByteOrder) {
  // Bytes, not letters: "B" (0x42) before "a", and a UTF-8 "ä" (0xC3 0xA4) after "b".
  const Read r = read("kind,size\nb,1\na,2\n\xC3\xA4,3\nB,4\na,5\n");
  EXPECT_EQ(r.table.rows, (Rows{{2, 1}, {1, 2}, {3, 3}, {0, 4}, {1, 5}}));
  EXPECT_EQ(r.columns.categories[0],
            (std::vector<std::string>{"B", "a", "b", "\xC3\xA4"}));
  EXPECT_TRUE(r.columns.categories[1].empty());
  EXPECT_EQ(r.columns.text_attributes(), (std::vector<int>{0}));
}

TEST(CsvTableReader, NumbersAmongTextsAreTexts) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<double> codes;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // Numbers before the first text are read again as texts: "10" sorts before "9".
      {"numbers first", "c\n9\n10\nx\n9\n", {1, 0, 2, 1}, {"10", "9", "x"}},
      {"text first", "c\nx\n9\n10\n", {2, 1, 0}, {"10", "9", "x"}},
      // One value written two ways is two texts.
      {"two spellings", "c\n1\n1.0\nx\n", {0, 1, 2}, {"1", "1.0", "x"}},
      // A quoted number in a column of numbers is a number.
      {"quoted number", "c\n\"1\"\n2\n", {1, 2}, {}},
  };
  for (const Case& c : cases) {
    const Read r = read(c.text);
    std::vector<double> codes;
    for (const auto& row : r.table.rows) codes.push_back(row[0]);
    EXPECT_EQ(codes, c.codes) << c.label;
    EXPECT_EQ(r.columns.categories[0], c.texts) << c.label;
  }
}

namespace {

// A stream buffer that gives its text once and cannot seek back, as a pipe.
class OneWayBuffer : public std::streambuf {
 public:
  explicit OneWayBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};

}  // namespace

TEST(CsvTableReader, AColumnToReadAgainNeedsAnInputThatSeeks) {
  OneWayBuffer numbers_first("a,c\n1,9\n2,x\n");
  std::istream pipe(&numbers_first);
  Read r;
  try {
    pairmerge::parse_csv_table(pipe, "data.csv", 0, settings_of(), r.table, r.columns);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& e) {
    EXPECT_STREQ(e.what(),
                 "data.csv: column 2 (c) holds numbers and texts; coding its numbers as texts "
                 "needs a second read of the rows, and this input cannot be read twice");
  }
  // Texts first need no second read.
  OneWayBuffer texts_first("a,c\n1,x\n2,9\n");
  std::istream pipe2(&texts_first);
  pairmerge::parse_csv_table(pipe2, "data.csv", 0, settings_of(), r.table, r.columns);
  EXPECT_EQ(r.columns.categories[1], (std::vector<std::string>{"9", "x"}));
}

// Quotes, Windows line ends and a byte-order mark change nothing in what is read.
TEST(CsvTableReader, QuotingLineEndsAndMarkReadAlike) {
  const std::string plain = "name,x,kind\nalpha,1,a b\nbeta,2.5,c\n";
  const std::string dressed =
      "\xEF\xBB\xBF\"name\",\"x\",kind\r\n\"alpha\",1,\"a b\"\r\n\"beta\",\"2.5\",c\r\n\r\n";
  const Read a = read(plain);
  const Read b = read(dressed);
  EXPECT_EQ(a.table.rows, b.table.rows);
  EXPECT_EQ(a.columns.names, b.columns.names);
  EXPECT_EQ(a.columns.categories, b.columns.categories);
  // Separators, quotes and line ends inside quotes are texts like any other; a Windows line
  // end inside quotes reads as a line feed.
  const Read q = read("label,x\n\"a,b\",1\n\"say \"\"hi\"\"\",2\n\"two\r\nlines\",3\n");
  EXPECT_EQ(q.columns.categories[0],
            (std::vector<std::string>{"a,b", "say \"hi\"", "two\nlines"}));
  // Tabs separate in a TSV table.
  const Read t = read("a\tb\n1\t2,5\n", settings_of('\t'));
  EXPECT_EQ(t.columns.categories[1], (std::vector<std::string>{"2,5"}));
}

TEST(CsvTableReader, MissingValuesRefusedOrDropped) {
  const std::string text = "x,y,w\n1,2,1\n3,NA,1\n,4,2\n5,6,\n7, nan ,1\n8,9,3\n";
  EXPECT_EQ(error_of(text, settings_of(',', "w")),
            "data.csv: line 3, column 2 (y): missing value \"NA\"; --missing=drop leaves out "
            "the rows that have one");
  EXPECT_EQ(error_of("x,y\n1,2\n,4\n"),
            "data.csv: line 3, column 1 (x): missing value (an empty field); --missing=drop "
            "leaves out the rows that have one");
  // Dropped: every row with a missing value, the weight column's included.
  const Read r = read(text, settings_of(',', "w", true));
  EXPECT_EQ(r.table.rows, (Rows{{1, 2}, {8, 9}}));
  EXPECT_EQ(r.table.weights, (std::vector<int>{1, 3}));
  EXPECT_EQ(r.table.total_weight, 4);
  EXPECT_EQ(r.columns.dropped_rows, 4);
  // A text seen only in a dropped row is no category.
  const Read texts = read("k,x\na,1\nb,NA\nc,2\n", settings_of(',', "", true));
  EXPECT_EQ(texts.columns.categories[0], (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(texts.table.rows, (Rows{{0, 1}, {1, 2}}));
  EXPECT_EQ(error_of("x,y\nNA,1\n2,\n", settings_of(',', "", true)),
            "data.csv: every row (2) has a missing value and was left out (--missing=drop); "
            "no row is left");
}

TEST(CsvTableReader, EmptyLines) {
  // After the last row they are nothing; between rows of several fields an error; in a table
  // of one column a row with a missing value.
  EXPECT_EQ(read("x,y\n1,2\n\n  \n\n").table.row_count, 1);
  EXPECT_EQ(error_of("x,y\n1,2\n\n3,4\n"),
            "data.csv: line 3: an empty line between rows, which have 2 fields each");
  EXPECT_EQ(error_of("x\n1\n\n3\n"),
            "data.csv: line 3, column 1 (x): missing value (an empty field); --missing=drop "
            "leaves out the rows that have one");
  const Read one = read("x\n1\n\n\n3\n\n", settings_of(',', "", true));
  EXPECT_EQ(one.table.rows, (Rows{{1}, {3}}));
  EXPECT_EQ(one.columns.dropped_rows, 2);
}

TEST(CsvTableReader, RejectsMalformedTables) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "data.csv: line 1: no header line of column names (the file is empty)"},
      {"\n1\n", "data.csv: line 1: the header line of column names is empty"},
      {"a,b,a\n1,2,3\n", "data.csv: line 1: columns 1 and 3 are both named \"a\""},
      {"a,\"b\nc\"\n1,2\n",
       "data.csv: line 1, column 2: a column name must not hold the control character 0x0A "
       "(line feed)"},
      {"a,b\n1,2\n3\n", "data.csv: line 3: 1 field, but the header line has 2 columns"},
      {"a,b\n1,2,3,4\n", "data.csv: line 2: 4 fields, but the header line has 2 columns"},
      {"a,b\n1,inf\n", "data.csv: line 2, column 2 (b): value \"inf\" is not a finite number"},
      {"a,b\n1,1e999\n", "data.csv: line 2, column 2 (b): value \"1e999\" is not a finite number"},
      {"a,\"b\n1,2\n", "data.csv: line 1, column 2: the quoted field that starts here has no "
                       "closing quote"},
      {"a\n\"x\"y\n", "data.csv: line 2, column 1: text after the closing quote of a quoted "
                      "field: \"y\" (a quote inside a quoted field is written twice)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

TEST(CsvTableReader, WeightsAsTheWeightedTableTakesThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"-4", "data.csv: line 2, column 2 (w): negative weight -4"},
      {"-1e999", "data.csv: line 2, column 2 (w): negative weight -1e999"},
      {"4294967297", "data.csv: line 2, column 2 (w): weight 4294967297 is too large (at most "
                     "2147483647)"},
      {"2.5", "data.csv: line 2, column 2 (w): weight 2.5 is not a whole number"},
      {"heavy", "data.csv: line 2, column 2 (w): weight \"heavy\" is not a number"},
      {"0", "data.csv: the total weight of the rows is 0; it must be positive"},
  };
  for (const auto& [weight, message] : cases) {
    EXPECT_EQ(error_of("x,w\n1," + weight + "\n", settings_of(',', "w")), message) << weight;
  }
  // Whole numbers however written; the total is summed in 64 bits.
  const Read r = read("x,w\n1,2147483647\n2,2.0\n3,1e1\n", settings_of(',', "w"));
  EXPECT_EQ(r.table.weights, (std::vector<int>{2147483647, 2, 10}));
  EXPECT_EQ(r.table.total_weight, 2147483659LL);
  // The weight column must be a column.
  EXPECT_EQ(error_of("x,weight\n1,1\n", settings_of(',', "wieght")),
            "option --weight: \"wieght\" is not a column of data.csv; the closest column names "
            "are \"weight\" and \"x\"");
  EXPECT_EQ(error_of("x,weight\n1,1\n", settings_of(',', "2")),
            "option --weight: 2 is not a column of data.csv, which has columns 0 to 1");
}

// The columns named elsewhere are resolved from the header, before any row is read, so that
// a wrong name stops the read at once.
TEST(CsvTableReader, HeaderComesBeforeTheRows) {
  pairmerge::CsvTableSettings s = settings_of(',', "w");
  std::vector<std::string> seen;
  std::string weight_seen;
  s.on_header = [&](const std::vector<std::string>& names, const std::string* weight) {
    seen = names;
    weight_seen = weight != nullptr ? *weight : "(none)";
    throw mining::InputError("stop");
  };
  EXPECT_EQ(error_of("a,w,b\n1,1,x,malformed\n", s), "stop");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(weight_seen, "w");
}

TEST(CsvTableReader, MemoryIsCheckedAsRowsArrive) {
  std::string text = "a,b,c,d\n";
  for (int r = 0; r < 5000; ++r) text += "1,2,3,4\n";
  // Some thousand rows of four attributes need more than 1 MiB as the search estimates it;
  // the read stops before it has stored them all.
  const std::string message = error_of(text, settings_of(), std::int64_t{1} << 20);
  EXPECT_EQ(message.substr(0, 10), "data.csv: ");
  EXPECT_NE(message.find(" rows x 4 attributes would need about "), std::string::npos) << message;
  EXPECT_LT(std::stoi(message.substr(10)), 5000) << message;
  EXPECT_EQ(read(text, settings_of(), std::int64_t{64} << 20).table.row_count, 5000);
}
