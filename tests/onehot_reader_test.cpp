/*
 * Feeds one-hot tables to the reader as strings and compares the rows, the item names or the whole
 * error text with what is expected. The helper read builds the settings and calls the parser, and
 * error_of runs read and turns a refusal into its message, so both tables of cases share one path.
 * The last test writes random transactions once as a one-hot table and once as baskets, and
 * requires both readers to give the same result.
 */
#include "pairsift/onehot_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/basket_reader.h"

namespace {

using Rows = std::vector<std::vector<double>>;
using Names = std::vector<std::string>;

// A row in the table starts with its item count, followed by the item numbers in ascending order:
// {2, 0, 2} holds items 0 and 2, and {0} holds none. An item's number is its index in names.
struct Read {
  mining::Table table;
  Names names;
};

// Each left item carries the line it would stand on in left_file, counted from 1, because the
// reader's messages about a left item quote both the file and that line.
pairsift::NamedReadSettings settings_of(char separator, const Names& left) {
  pairsift::NamedReadSettings settings;
  settings.separator = separator;
  for (std::size_t k = 0; k < left.size(); ++k) {
    settings.left.push_back({left[k], static_cast<long long>(k + 1)});
  }
  settings.left_file = "left.txt";
  return settings;
}

Read read(const std::string& text, char separator = ',', const Names& left = {}) {
  std::istringstream in(text);
  Read r;
  r.names = pairsift::parse_onehot(in, "data.csv", settings_of(separator, left), r.table);
  return r;
}

// Returns the text of the refusal. Input that is accepted gives "no error", which matches no
// expected message, so a table wrongly let through fails its case instead of passing unseen.
std::string error_of(const std::string& text, const Names& left = {}) {
  try {
    read(text, ',', left);
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

// With left items the numbering changes: they come first, in the order listed, and the other items
// follow. For left {milk, beer}, milk is 0, beer 1 and bread 2, so the row 0,1,1 under
// milk,bread,beer becomes {2, 1, 2}.
TEST(OnehotReader, RowsAndNumbersByName) {
  struct Case {
    const char* name;
    std::string text;
    char separator;
    Names left;
    Rows rows;
    Names names;
  };
  const std::vector<Case> cases = {
      // Columns are numbered in byte order of their names, not in header order.
      {"zeros and ones", "milk,bread,beer\n1,1,0\n0,0,0\n1,0,1\n", ',', {},
       {{2, 1, 2}, {0}, {2, 0, 2}}, {"beer", "bread", "milk"}},
      // pandas writes True and False; any case reads, blanks around a cell too.
      {"true and false", "a,b\nTrue,FALSE\n false ,true\n", ',', {}, {{1, 0}, {1, 1}},
       {"a", "b"}},
      {"quoted names and cells", "\"bread, white\", \"say \"\"hi\"\"\"\n\"1\", \"true\" \n", ',', {},
       {{2, 0, 1}}, {"bread, white", "say \"hi\""}},
      {"windows line ends and trailing empty lines", "b,a\r\n0,1\r\n1,1\r\n\r\n\r\n", ',', {},
       {{1, 0}, {2, 0, 1}}, {"a", "b"}},
      {"byte-order mark", "\xEF\xBB\xBF" "b,a\n1,1\n", ',', {}, {{2, 0, 1}}, {"a", "b"}},
      // A column without a 1 names no item, as no basket would name it.
      {"column of zeros", "a,never,b\n1,0,1\n0,false,1\n", ',', {}, {{2, 0, 1}, {1, 1}},
       {"a", "b"}},
      {"semicolons", "a;b\n1;1\n", ';', {}, {{2, 0, 1}}, {"a", "b"}},
      {"left items", "milk,bread,beer\n1,1,0\n0,1,1\n", ',', {"milk", "beer"},
       {{2, 0, 2}, {2, 1, 2}}, {"milk", "beer", "bread"}},
      {"header only", "a,b\n", ',', {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.text, c.separator, c.left);
    EXPECT_EQ(r.table.rows, c.rows);
    EXPECT_EQ(r.table.row_count, static_cast<int>(c.rows.size()));
    EXPECT_EQ(r.names, c.names);
    // The attribute count is at least 1 even when no item is named, as with a header and no rows.
    EXPECT_EQ(r.table.attribute_count, std::max<int>(1, static_cast<int>(c.names.size())));
  }
}

TEST(OnehotReader, RefusesWhatIsNoOneHotTable) {
  struct Case {
    std::string text;
    Names left;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"", {}, "data.csv: line 1: no header line of item names (the file is empty)"},
      {"a,b,a\n1,0,1\n", {}, "data.csv: line 1: columns 1 and 3 are both named \"a\""},
      // Blanks around a name are no part of it.
      {"a, b,\"b \"\n", {}, "data.csv: line 1: columns 2 and 3 are both named \"b\""},
      {",a,b\n0,1,0\n", {},
       "data.csv: line 1, column 1: the column has no name (a data frame's index, maybe: "
       "pandas writes none with index=False)"},
      {"a,,b\n", {}, "data.csv: line 1, column 2: the column has no name"},
      {"a,\"b\tc\"\n", {},
       "data.csv: line 1, column 2: an item name must not hold the control character 0x09 (tab)"},
      {"a,b\n1,0\n0,2\n", {},
       "data.csv: line 3, column 2 (b): the cell \"2\" is not 0, 1, true or false"},
      {"a,b\n1,0\n1.0,0\n", {},
       "data.csv: line 3, column 1 (a): the cell \"1.0\" is not 0, 1, true or false"},
      {"a,b\n1, \n", {}, "data.csv: line 2, column 2 (b): an empty cell is not 0, 1, true or false"},
      {"a,b\n\"1\",\"0\n1\"\n", {},
       "data.csv: line 2, column 2 (b): the cell \"0\\x0a1\" is not 0, 1, true or false"},
      {"a,b\n\"1\",yes\n", {},
       "data.csv: line 2, column 2 (b): the cell \"yes\" is not 0, 1, true or false"},
      {"a,b\n1,0\n1\n", {}, "data.csv: line 3: 1 field, but the header line has 2 columns"},
      {"a,b\n1,0,1\n", {}, "data.csv: line 2: 3 fields, but the header line has 2 columns"},
      {"a,b\n1,0\n\n0,1\n", {},
       "data.csv: line 3: an empty line between rows (a row without items has 0 in every "
       "column)"},
      {"a,b\n\"1,0\n", {},
       "data.csv: line 2, column 1: the quoted field that starts here has no closing quote"},
      // Left items: one that is no column, and a column that no row holds.
      {"milk,bread\n1,1\n", {"milc"},
       "option --left: left.txt line 1: no row of data.csv holds the item \"milc\"; the "
       "closest item names are \"milk\" and \"bread\""},
      {"milk,never\n1,0\n", {"never"},
       "option --left: left.txt line 1: no row of data.csv holds the item \"never\" (its "
       "column 2 holds no 1 or true)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(c.text, c.left), c.message);
  }
}

// A one-hot table and the baskets of the same transactions are the same transactions with the
// same names, whatever the order of the columns.
TEST(OnehotReader, SameTransactionsAsTheBaskets) {
  // A fixed seed, with plain remainders instead of library distributions, gives the same tables on
  // every run and platform.
  std::mt19937 random(11);
  const Names columns = {"whole milk", "bread, white", "beer", "Eggs", "soda", "yogurt"};
  for (int round = 0; round < 20; ++round) {
    std::string table = "whole milk,\"bread, white\",beer,Eggs,soda,yogurt\n";
    std::string baskets;
    Names left;
    // Zero rows can be drawn: then the table is only a header and the basket text is empty, and
    // the two readers must still agree.
    const int rows = static_cast<int>(random() % 25);
    // Marks the columns with at least one present cell. A left item that no row holds is refused
    // with an InputError, so only marked columns may be listed as left items below.
    std::vector<bool> held(columns.size(), false);
    for (int r = 0; r < rows; ++r) {
      std::string basket;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const bool present = random() % 3 == 0;
        if (c > 0) table += ',';
        // Both spellings of each value are mixed at random, so the rows must not depend on how a
        // cell is written.
        table += present ? (random() % 2 ? "1" : "true") : (random() % 2 ? "0" : "False");
        if (!present) continue;
        held[c] = true;
        if (!basket.empty()) basket += ',';
        basket += c == 1 ? "\"bread, white\"" : columns[c];
      }
      table += '\n';
      // A row without items still adds its line, an empty one. Dropping it would leave the baskets
      // a row short of the one-hot table, where the same row reads as {0}.
      baskets += basket + '\n';
    }
    // Left items: those of the first two columns that some row holds.
    for (std::size_t c = 0; c < 2; ++c) {
      if (held[c]) left.push_back(columns[c]);
    }
    SCOPED_TRACE(table);
    const Read onehot = read(table, ',', left);
    std::istringstream basket_in(baskets);
    mining::Table basket_table;
    const Names basket_names = pairsift::parse_baskets(
        basket_in, "data.basket", settings_of(',', left), basket_table);
    EXPECT_EQ(onehot.table.rows, basket_table.rows);
    EXPECT_EQ(onehot.table.attribute_count, basket_table.attribute_count);
    EXPECT_EQ(onehot.names, basket_names);
  }
}
