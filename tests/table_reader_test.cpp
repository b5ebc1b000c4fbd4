#include "pairmerge/table_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "engine/c_conversions.h"
#include "engine/input_error.h"
#include "pairmerge/merge_context.h"
#include "test_support.h"
#include "row_values.h"

using testing_support::TempDir;

namespace {

pairmerge::MergeContext read(const std::string& content) {
  TempDir dir;
  const std::string path = dir.write("data.txt", content);
  pairmerge::MergeContext s(path, "out", {}, 1, "0");
  pairmerge::read_table(s.problem);
  return s;
}

// The error message of reading this content, with the file's path cut to its name.
std::string error_of(const std::string& content) {
  TempDir dir;
  const std::string path = dir.write("data.txt", content);
  pairmerge::MergeContext s(path, "out", {}, 1, "0");
  try {
    pairmerge::read_table(s.problem);
  } catch (const mining::InputError& e) {
    std::string message = e.what();
    const std::string::size_type at = message.find(path);
    if (at != std::string::npos) message.replace(at, path.size(), "data.txt");
    return message;
  }
  return "no error";
}

}  // namespace

TEST(TableReader, ReadsTheExampleTable) {
  const pairmerge::MergeContext s = read("2\n3\n0.5 1 17.25 3\n0.75 0 2 1\n");
  EXPECT_EQ(s.problem.table.row_count, 2);
  EXPECT_EQ(s.problem.table.attribute_count, 3);
  EXPECT_EQ(testing_support::row_values(s.problem.table.rows[0]), (std::vector<double>{0.5, 1, 17.25}));
  EXPECT_EQ(testing_support::row_values(s.problem.table.rows[1]), (std::vector<double>{0.75, 0, 2}));
  EXPECT_EQ(s.problem.table.weights, (std::vector<int>{3, 1}));
  EXPECT_EQ(s.problem.table.total_weight, 4);
}

namespace {

// Reads a table of rows x attributes tokens made by token, each row ended by line_end (both
// called in reading order), and checks every value against the double c_atof gives its
// token, bit for bit (with -0 read as 0).
void expect_values_as_atof_reads_them(int rows, int attributes,
                                      const std::function<std::string()>& token,
                                      const std::function<std::string()>& line_end) {
  std::string text = std::to_string(rows) + "\n" + std::to_string(attributes) + "\n";
  std::vector<std::string> tokens;
  tokens.reserve(static_cast<std::size_t>(rows) * attributes);
  for (int r = 0; r < rows; ++r) {
    for (int a = 0; a < attributes; ++a) {
      tokens.push_back(token());
      text += tokens.back() + " ";
    }
    text += line_end();
  }
  std::istringstream in(text);
  mining::Table table;
  pairmerge::parse_table(in, "data.txt", -1, 0, table);
  ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    for (int a = 0; a < attributes; ++a) {
      const std::string& text_token = tokens[static_cast<std::size_t>(r) * attributes + a];
      double expected = mining::c_atof(text_token);
      if (expected == 0.0) expected = 0.0;
      const double read = table.rows[r][a];
      ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0)
          << "token \"" << text_token << "\": " << read << " against " << expected;
    }
  }
}

}  // namespace

// Plain tokens take a quicker road than c_atof; every value must still be the double c_atof
// gives its token, bit for bit (with -0 read as 0), whatever the token holds or ends in.
TEST(TableReader, RowValuesAreTheirTokensAsAtofReadsThem) {
  std::mt19937_64 random(20261218);
  const char* const pieces[] = {"0", "1", "7", "9",  "-",  ".",        "x",        "00",
                                "5", "+", "\t", "12", "34", "1234567", "88888888"};
  const char* const endings[] = {"", "", "e1", "e-3", "E+2"};
  expect_values_as_atof_reads_them(
      20000, 3,
      [&] {
        std::string token;
        const int count = static_cast<int>(random() % 5);
        for (int k = 0; k < count; ++k) token += pieces[random() % (sizeof pieces / sizeof *pieces)];
        return token + endings[random() % (sizeof endings / sizeof *endings)];
      },
      [&] { return std::string(random() % 2 == 0 ? "1\n" : "1\r\n"); });
}

// A million plain decimal tokens (integers and one point, up to 17 digits, either sign) read
// bit for bit as atof reads them, whether the short way takes them (15 digits at most) or
// they go to the conversion.
TEST(TableReader, PlainTokensAreReadAsAtofReadsThemOnAMillion) {
  std::mt19937_64 random(2024);
  expect_values_as_atof_reads_them(
      2000, 500,
      [&] {
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string token = random() % 2 == 0 ? "-" : "";
        const int point = static_cast<int>(random() % (digits + 1));  // digits == point: none
        for (int d = 0; d < digits; ++d) {
          if (d == point && d > 0) token += '.';
          token += static_cast<char>('0' + random() % 10);
        }
        return token;
      },
      [] { return std::string("1\n"); });
}

TEST(TableReader, LenientTokenising) {
  struct Case {
    const char* line;
    std::vector<double> values;
    int weight;
  };
  const Case cases[] = {
      {"0.5  1 2 3", {0.5, 0, 1}, 2},     // two blanks make an empty token
      {" 1 2 3 4", {0, 1, 2}, 3},         // a leading blank makes attribute 0 zero
      {"1\t2 5 6 1", {1, 5, 6}, 1},       // a tab belongs to its token
      {"1 2 3", {1, 2, 3}, 0},            // a missing weight is 0
      {"1 2", {1, 2, 0}, 0},              // short rows fill from the left
      {"1 2 3 2.7 junk", {1, 2, 3}, 2},   // fractional weight keeps its integer part
      {"a 1e1 -2 7\r", {0, 10, -2}, 7},   // text converts to 0, a carriage return is ignored
  };
  for (const Case& c : cases) {
    const pairmerge::MergeContext s = read(std::string("2\n3\n") + c.line + "\n9 9 9 1\n");
    EXPECT_EQ(testing_support::row_values(s.problem.table.rows[0]), c.values) << c.line;
    EXPECT_EQ(s.problem.table.weights[0], c.weight) << c.line;
  }
}

TEST(TableReader, LineEndsAndEmptyRows) {
  EXPECT_EQ(read("1\n2\n1 2 5").problem.table.weights, (std::vector<int>{5}));
  EXPECT_EQ(read("1\n2\n1 2 5\n").problem.table.row_count, 1);
  const pairmerge::MergeContext s = read("3\n2\n1 2 5\n\n3 4 1\n");
  EXPECT_EQ(testing_support::row_values(s.problem.table.rows[1]), (std::vector<double>{0, 0}));
  EXPECT_EQ(s.problem.table.weights[1], 0);
  EXPECT_EQ(s.problem.table.total_weight, 6);
  // Blank surplus lines are ignored.
  EXPECT_EQ(read("1\n2\n1 2 5\n\n  \n").problem.table.row_count, 1);
}

TEST(TableReader, RejectsMalformedTables) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "data.txt: line 1: missing the row count"},
      {"rows\n2\n", "data.txt: line 1: the row count is not a number: \"rows\""},
      {"-1\n2\n", "data.txt: line 1: the row count is negative: -1"},
      {"1\nx\n1 2 3\n", "data.txt: line 2: the attribute count is not a number: \"x\""},
      {"1\n-2\n", "data.txt: line 2: the attribute count is negative: -2"},
      {"3\n2\n1 2 1\n", "data.txt: the header announces 3 rows but the file holds 1"},
      {"1\n2\n1 2 1\n3 4 1\n", "data.txt: line 4: more rows than the 1 the header announces"},
      {"1\n2\n1 nan 1\n", "data.txt: line 3: column 2: value \"nan\" is not a finite number"},
      {"1\n2\ninf 2 1\n", "data.txt: line 3: column 1: value \"inf\" is not a finite number"},
      {"2\n2\n1 2 1\n1 1e999 1\n",
       "data.txt: line 4: column 2: value \"1e999\" is not a finite number"},
      {"2\n2\n1 2 1\n1 2 -4\n", "data.txt: line 4: negative weight -4"},
      {"2\n2\n1 2 1\n1 2 4294967297\n",
       "data.txt: line 4: weight 4294967297 is too large (at most 2147483647)"},
      {"1\n1\n1 -2147483649\n", "data.txt: line 3: negative weight -2147483649"},
      {"1\n2\n1 2 0\n", "data.txt: the total weight of the rows is 0; it must be positive"},
      {"0\n2\n", "data.txt: the total weight of the rows is 0; it must be positive"},
  };
  for (const auto& [content, message] : cases) EXPECT_EQ(error_of(content), message) << content;
}

TEST(TableReader, TotalWeightIsSummedIn64Bits) {
  std::string content = "3\n1\n";
  for (int i = 0; i < 3; ++i) content += "1 2000000000\n";
  EXPECT_EQ(read(content).problem.table.total_weight, 6000000000LL);
  EXPECT_NO_THROW(pairmerge::check_total_weight((1LL << 53) - 1, "data.txt"));
  try {
    pairmerge::check_total_weight(1LL << 53, "data.txt");
    ADD_FAILURE();
  } catch (const mining::InputError& e) {
    EXPECT_STREQ(e.what(),
                 "data.txt: the total weight 9007199254740992 is too large (it must be below 2^53)");
  }
}

TEST(TableReader, MissingFile) {
  pairmerge::MergeContext s("/nonexistent/dir/data.txt", "out", {}, 1, "0");
  EXPECT_THROW(pairmerge::read_table(s.problem), mining::InputError);
  try {
    pairmerge::read_table(s.problem);
  } catch (const mining::InputError& e) {
    EXPECT_STREQ(e.what(), "Input file cannot be opened ");
  }
}

namespace {

// Reads content from a buffer with the given memory available (0: unknown).
mining::Table parse(const std::string& content, std::int64_t available = 0) {
  std::istringstream in(content);
  mining::Table table;
  pairmerge::parse_table(in, "data.txt", static_cast<std::int64_t>(content.size()), available,
                         table);
  return table;
}

std::string parse_error(const std::string& content, std::int64_t available = 0) {
  try {
    parse(content, available);
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(TableReader, WindowsLineEndsReadAsUnixOnes) {
  const std::string unix_text = "3\n2\n1 2 1\n1  2\n-3 \n\n";
  std::string windows_text;
  for (char c : unix_text) windows_text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const mining::Table a = parse(unix_text);
  const mining::Table b = parse(windows_text);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.weights, b.weights);
  EXPECT_EQ(b.weights, (std::vector<int>{1, 2, 0}));
}

TEST(TableReader, ByteOrderMarkAtTheStartIsSkipped) {
  const std::string text = "3\n2\n1 2 1\n1  2\n-3 \n";
  const mining::Table plain = parse(text);
  const mining::Table marked = parse("\xEF\xBB\xBF" + text);
  EXPECT_EQ(marked.rows, plain.rows);
  EXPECT_EQ(marked.weights, plain.weights);
  EXPECT_EQ(marked.row_count, 3);
  // Part of a mark is data, and a mark later in the file is no mark.
  EXPECT_NE(error_of("\xEF\xBB" "0\n2\n").find("line 1: the row count is not a number"),
            std::string::npos);
  EXPECT_NE(error_of("3\n\xEF\xBB\xBF" "2\n1 2 1\n1 2 1\n1 2 1\n"), "no error");
}

TEST(TableReader, NegativeZeroIsReadAsZero) {
  const mining::Table t = parse("2\n2\n-0 -0.0 1\n0 -0e5 1\n");
  for (const std::span<const double> row : t.rows) {
    for (double v : row) EXPECT_FALSE(std::signbit(v));
  }
}

TEST(TableReader, AFolderIsNoInputFile) {
  TempDir dir;
  pairmerge::MergeProblem problem;
  problem.input_file = dir.path().string();
  try {
    pairmerge::read_table(problem);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& e) {
    EXPECT_STREQ(e.what(), "Input file cannot be opened ");
  }
}

TEST(TableReader, MemoryNeedIsCheckedBeforeRowsAreStored) {
  // Ten rows of one hundred million attributes each: stopped on the header, naming the
  // product and the figure.
  std::string huge = "10\n100000000\n";
  for (int r = 0; r < 10; ++r) huge += "1\n";
  const std::string message = parse_error(huge, std::int64_t{4} << 30);
  EXPECT_EQ(message.substr(0, 51), "data.txt: 10 rows x 100000000 attributes would need");
  EXPECT_NE(message.find("MiB of memory, more than is available"), std::string::npos);
  EXPECT_NE(parse_error("0\n100000000\n", std::int64_t{1} << 30).find("the attribute count"),
            std::string::npos);
  // A header announcing more rows than the bytes behind it can hold is judged by those bytes:
  // the error is the missing rows, not memory.
  EXPECT_EQ(parse_error("1000000000\n1\n1 1\n", std::int64_t{1} << 30),
            "data.txt: the header announces 1000000000 rows but the file holds 1");
  // A header that ends the file without a line feed leaves no bytes to judge by: the rows
  // announced are.
  EXPECT_EQ(parse_error("1000000000\n1", std::int64_t{1} << 30).substr(0, 46),
            "data.txt: 1000000000 rows x 1 attributes would");
  EXPECT_EQ(parse("2\n3\n0.5 1 17.25 3\n0.75 0 2 1\n", std::int64_t{1} << 20).total_weight, 4);
}

namespace {

// The table, or the error line, that parse_table gives for content with the given workers
// and way of reading in parallel.
std::string read_outcome(const std::string& content, int workers,
                         const pairmerge::ParallelReading& parallel = {}) {
  std::istringstream in(content);
  mining::Table table;
  try {
    pairmerge::parse_table(in, "data.txt", static_cast<std::int64_t>(content.size()), 0, table,
                           workers, parallel);
  } catch (const mining::InputError& e) {
    return std::string("error: ") + e.what();
  }
  std::ostringstream out;
  out.precision(17);
  out << table.row_count << " " << table.attribute_count << " " << table.total_weight << "\n";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (const double v : table.rows[r]) out << (std::signbit(v) ? "-" : "") << std::fabs(v) << " ";
    out << "w" << table.weights[r] << "\n";
  }
  return out.str();
}

}  // namespace

// Rows read on several threads, window by window (windows far smaller than the rows here,
// and lines longer than a window), give the table or the error line of the reading line by
// line, wherever in the file the fault lies.
TEST(TableReader, ReadingOnThreadsGivesTheLineByLineResult) {
  std::mt19937 rng(77);
  std::string rows;
  const int kRows = 400;
  for (int r = 0; r < kRows; ++r) {
    for (int a = 0; a < 3; ++a) {
      rows += std::to_string(std::uniform_int_distribution<int>(-500, 500)(rng) * 0.25) + " ";
    }
    rows += std::to_string(1 + r % 3) + "\n";
  }
  const std::string header = std::to_string(kRows) + "\n3\n";
  std::string long_token(700, '1');
  long_token += ".5";
  const auto replace_row = [&](int r, const std::string& line) {
    std::string text = rows;
    std::size_t at = 0;
    for (int k = 0; k < r; ++k) at = text.find('\n', at) + 1;
    text.replace(at, text.find('\n', at) - at, line);
    return header + text;
  };
  std::string crlf;
  for (const char c : rows) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string cases[] = {
      header + rows,
      header + rows.substr(0, rows.size() - 1),                    // no line end at the end
      header + crlf,
      header + crlf.substr(0, crlf.size() - 1),                    // ends in a carriage return
      header + rows + "\n  \n\t\n",                                // blank lines behind
      header + rows + "1 2 3 4\n",                                 // a row too many
      header + rows.substr(0, rows.size() / 2),                    // rows missing
      replace_row(350, "1 nan 2 1"),
      replace_row(10, "1 2 3 -4"),
      replace_row(200, "1 2 3 99999999999"),
      replace_row(399, "1e2 +3 .5 2"),                             // not plain: strtod's way
      replace_row(5, "-0 0.000000000000000001 12345678901234567 1 extra"),
      replace_row(123, long_token + " 2 3 4"),                     // longer than a window
      replace_row(300, ""),
      replace_row(301, "1 2"),
      std::to_string(kRows) + "\n3\n" + std::string(rows.size(), ' '),
  };
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const std::string expected = read_outcome(cases[c], 1);
    for (const std::size_t window : {std::size_t{64}, std::size_t{1000}, std::size_t{1} << 20}) {
      for (const int workers : {2, 5}) {
        EXPECT_EQ(read_outcome(cases[c], workers, {0, window}), expected)
            << "case " << c << ", window " << window << ", " << workers << " workers";
      }
    }
  }
}
