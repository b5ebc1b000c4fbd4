/*
 * Checks how parse_baskets turns lines of item names into rows of item numbers plus the list that
 * gives each number its name. The helpers feed it text from memory and return either the result or
 * the error message, so most cases are plain tables of input and expected outcome. A random round
 * trip then writes the rows and names out and reads them back through the numbered reader and the
 * attribute names reader. The last test limits the memory allowed for the rows.
 */
#include "pairsift/basket_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/attribute_names.h"
#include "engine/input_error.h"
#include "engine/table.h"
#include "pairsift/numbered_copy.h"
#include "pairsift/transaction_reader.h"
#include "test_support.h"

namespace {

using Rows = std::vector<std::vector<double>>;
using Names = std::vector<std::string>;

// The two parts belong together: a row holds its item count and then ascending positions in names,
// so {2, 0, 1} means names[0] and names[1].
struct Read {
  mining::Table table;
  Names names;
};

std::vector<pairsift::LeftItem> left_items(const Names& names) {
  std::vector<pairsift::LeftItem> items;
  for (std::size_t k = 0; k < names.size(); ++k) {
    items.push_back({names[k], static_cast<long long>(k + 1)});
  }
  return items;
}

// No left.txt is written anywhere; the name only appears in messages. A small block_size makes
// fields and line ends fall across the borders between blocks.
Read read(const std::string& text, char separator = ',', const Names& left = {},
          std::size_t block_size = mining::CsvRecordReader::kBlockSize) {
  std::istringstream in(text);
  pairsift::NamedReadSettings settings;
  settings.separator = separator;
  settings.left = left_items(left);
  settings.left_file = "left.txt";
  settings.block_size = block_size;
  Read r;
  r.names = pairsift::parse_baskets(in, "data.basket", settings, r.table);
  return r;
}

// Returns "no error" for accepted input, so a case that should have failed shows up as an ordinary
// text mismatch. Exceptions other than InputError pass through to the test.
std::string error_of(const std::string& text, char separator = ',', const Names& left = {}) {
  try {
    read(text, separator, left);
  } catch (const mining::InputError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(BasketReader, RowsAndNumbersByName) {
  struct Case {
    const char* name;
    std::string text;
    char separator;
    Names left;
    Rows rows;
    Names names;
  };
  // In the first case the sorted names are beer 0, bread 1 and milk 2, so "milk,bread" becomes {2,
  // 1, 2}. With milk and beer as left items those take 0 and 1, bread and eggs follow as 2 and 3,
  // and "beer,eggs" becomes {2, 1, 3}. The count is that of distinct items: "milk , bread,milk"
  // with blanks and a repeat still gives 2.
  const std::vector<Case> cases = {
      // Numbers follow the byte order of the names, whatever order the rows give them in; an
      // empty line is a row without items.
      {"byte order", "milk,bread\n\nbeer,milk\n", ',', {},
       {{2, 1, 2}, {0}, {2, 0, 2}}, {"beer", "bread", "milk"}},
      {"blanks trimmed, repeats once", " milk , bread,milk ,\tbread\n", ',', {},
       {{2, 0, 1}}, {"bread", "milk"}},
      {"empty fields name nothing", ",a,,b,\n,,\n", ',', {}, {{2, 0, 1}, {0}}, {"a", "b"}},
      {"quoting", "\"bread, white\",\"say \"\"hi\"\"\"\n milk , \"bread, white\" \n", ',', {},
       {{2, 0, 2}, {2, 0, 1}}, {"bread, white", "milk", "say \"hi\""}},
      {"quoted blanks trimmed too", "\" a \",\"\"\n", ',', {}, {{1, 0}}, {"a"}},
      {"windows line ends", "b,a\r\n\r\nc\r\n", ',', {}, {{2, 0, 1}, {0}, {1, 2}},
       {"a", "b", "c"}},
      {"byte-order mark", "\xEF\xBB\xBF" "b,a\n", ',', {}, {{2, 0, 1}}, {"a", "b"}},
      {"last line without line end", "a\nb", ',', {}, {{1, 0}, {1, 1}}, {"a", "b"}},
      // Bytes compare unsigned: upper case before lower case, UTF-8 after ASCII.
      {"bytes", "\xC3\xA9t\xC3\xA9,Zebra,apple,Apple\n", ',', {}, {{4, 0, 1, 2, 3}},
       {"Apple", "Zebra", "apple", "\xC3\xA9t\xC3\xA9"}},
      {"semicolons", "a;b,c\n", ';', {}, {{2, 0, 1}}, {"a", "b,c"}},
      {"tabs", "a b\t \"c, d\"\n", '\t', {}, {{2, 0, 1}}, {"a b", "c, d"}},
      {"spaces", "a  b \"c d\"\n", ' ', {}, {{3, 0, 1, 2}}, {"a", "b", "c d"}},
      // Left items first, in the order of the left file; the others after them by name.
      {"left items", "milk,bread\nbeer,eggs\n", ',', {"milk", "beer"},
       {{2, 0, 2}, {2, 1, 3}}, {"milk", "beer", "bread", "eggs"}},
      {"empty file", "", ',', {}, {}, {}},
      {"empty lines only", "\n\n", ',', {}, {{0}, {0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.text, c.separator, c.left);
    EXPECT_EQ(r.table.rows, c.rows);
    EXPECT_EQ(r.table.row_count, static_cast<int>(c.rows.size()));
    EXPECT_EQ(r.names, c.names);
    // As the numbered reader counts: one more than the largest number, at least 1.
    EXPECT_EQ(r.table.attribute_count, std::max<int>(1, static_cast<int>(c.names.size())));
  }
}

// Messages are compared whole. The column in them counts fields, not characters: in "b,c\rd" the
// bad byte is in column 2, the second field. For a quoted field that runs over a line end, the
// line reported is the one where the field starts.
TEST(BasketReader, RefusesNamesItCannotShowAndQuotesLeftOpen) {
  struct Case {
    std::string text;
    Names left;
    const char* message;
  };
  // The NUL case gives its length, 8, to keep the bytes after the zero. For "bred" the names come
  // closest first, with bread one letter away; when the baskets hold no items, the message says so
  // instead of listing names.
  const std::vector<Case> cases = {
      {"a\n b,c\rd\n", {},
       "data.basket: line 2, column 2: an item name must not hold the control character 0x0D "
       "(carriage return)"},
      {"a,\"b\nc\"\n", {},
       "data.basket: line 1, column 2: an item name must not hold the control character 0x0A "
       "(line feed)"},
      {std::string("a\nb,x\0y\n", 8), {},
       "data.basket: line 2, column 2: an item name must not hold the control character 0x00"},
      {"a\nb,\"c\n", {},
       "data.basket: line 2, column 2: the quoted field that starts here has no closing quote"},
      {"a, \"b\" c\n", {},
       "data.basket: line 1, column 2: text after the closing quote of a quoted field: \"c\" "
       "(a quote inside a quoted field is written twice)"},
      // A left item that no basket holds, with the names closest to it.
      {"bread\nbeer,milk\n", {"milk", "bred"},
       "option --left: left.txt line 2: no row of data.basket holds the item \"bred\"; the "
       "closest item names are \"bread\", \"beer\" and \"milk\""},
      {"\n", {"milk"},
       "option --left: left.txt line 1: no row of data.basket holds the item \"milk\"; "
       "data.basket holds no items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(c.text, ',', c.left), c.message);
  }
}

// Random baskets against their numbered copy: the numbered reader reads the copy into the same
// rows, and --names reads the names file into the same names. The same baskets read in tiny
// blocks give the same rows.
TEST(BasketReader, NumberedCopyReadsBackTheSameTransactions) {
  // The fixed seed and the plain remainders, in place of library distributions, give the same
  // baskets on every platform.
  std::mt19937 random(5);
  // Names with blanks, a comma, quotes, a capital and UTF-8 bytes, so that both quoting and byte
  // order matter. The accented name is split because its c would otherwise be read as part of the
  // hex escape.
  const Names pool = {"whole milk", "rolls/buns", "bread, white", "say \"cheese\"", "beer",
                      "Eggs", "\xC3\xA9" "clair", "soda", "z"};
  for (int round = 0; round < 20; ++round) {
    std::string text;
    // Between 0 and 29 lines with 0 to 5 items each, so empty files, empty rows and repeated items
    // can come up.
    const int lines = static_cast<int>(random() % 30);
    for (int l = 0; l < lines; ++l) {
      const int items = static_cast<int>(random() % 6);
      for (int k = 0; k < items; ++k) {
        if (k > 0) text += random() % 2 ? "," : " , ";
        const std::string& name = pool[random() % pool.size()];
        // A comma or a quote in the name makes quoting necessary. Other names are quoted about one
        // time in four, which must not change what is read.
        const bool must_quote = name.find_first_of(",\"") != std::string::npos;
        if (must_quote || random() % 4 == 0) {
          text += '"';
          // Quotes inside the field are doubled: say "cheese" is written as "say ""cheese""".
          for (const char ch : name) text += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          text += '"';
        } else {
          text += name;
        }
      }
      text += random() % 3 == 0 ? "\r\n" : "\n";
    }
    SCOPED_TRACE(text);
    const Read baskets = read(text);
    // Blocks of 3 bytes are shorter than most names here, so names, doubled quotes and \r\n pairs
    // get cut at block borders.
    EXPECT_EQ(read(text, ',', {}, 3).table.rows, baskets.table.rows);

    // Each item keeps its own number, so the copy can be compared with the original rows directly.
    std::vector<int> numbers(baskets.names.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<int>(k);
    std::ostringstream copy;
    pairsift::write_numbered_rows(copy, baskets.table, numbers);
    std::istringstream copy_in(copy.str());
    mining::Table numbered;
    pairsift::parse_transactions(copy_in, "copy.txt", numbered);
    EXPECT_EQ(numbered.rows, baskets.table.rows);
    EXPECT_EQ(numbered.row_count, baskets.table.row_count);
    // Holds because no left items are given: every name comes from some row, so the largest number
    // also occurs in the copy. Without items both readers report 1.
    EXPECT_EQ(numbered.attribute_count, baskets.table.attribute_count);

    testing_support::TempDir dir;
    std::ostringstream names;
    pairsift::write_item_names(names, baskets.names);
    const mining::AttributeNames read_names =
        mining::read_attribute_names(dir.write("copy.txt.names", names.str()));
    // Stops the test on a size mismatch, before the loop could index past the end of
    // baskets.names.
    ASSERT_EQ(read_names.size(), static_cast<int>(baskets.names.size()));
    for (int a = 0; a < read_names.size(); ++a) EXPECT_EQ(read_names.name(a), baskets.names[a]);
  }
}

// The names reader skips a byte-order mark at the start of a file, so a first name that begins
// with those same bytes would lose them if it were written as it is. The second name starts in the
// middle of the file, where the bytes must simply stay.
TEST(BasketReader, NamesFileKeepsAFirstNameThatLooksLikeAByteOrderMark) {
  testing_support::TempDir dir;
  const Names names = {"\xEF\xBB\xBF" "tea", "\xEF\xBB\xBF" "two"};
  std::ostringstream out;
  pairsift::write_item_names(out, names);
  const mining::AttributeNames read_names =
      mining::read_attribute_names(dir.write("n.names", out.str()));
  EXPECT_EQ(read_names.name(0), names[0]);
  EXPECT_EQ(read_names.name(1), names[1]);
}

// Rows are held against the memory available as they arrive, before any estimate of the
// search: a file too large stops soon after it outgrows the memory, naming the rows read.
TEST(BasketReader, RowsReadAreHeldAgainstTheMemory) {
  std::string text;
  for (int r = 0; r < 100; ++r) text += "milk,bread\n";
  pairsift::NamedReadSettings settings;
  // Enough for the first few of the 100 rows only: reading stops at row 8. The message speaks in
  // whole MiB, so even this small need is given as about 1 MiB.
  settings.available_bytes = 600;
  std::istringstream in(text);
  mining::Table table;
  try {
    pairsift::parse_baskets(in, "data.basket", settings, table);
    ADD_FAILURE() << "no error";
  } catch (const mining::InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "data.basket: the 8 rows read so far need about 1 MiB of memory, more than is "
              "available to this run");
  }
  // One MiB holds all 100 rows. The text needs a new stream because the first was partly consumed,
  // while the table is used again: a count of 100 shows that no rows of the failed read were added
  // to it.
  settings.available_bytes = 1 << 20;
  std::istringstream again(text);
  EXPECT_EQ(pairsift::parse_baskets(again, "data.basket", settings, table).size(), 2u);
  EXPECT_EQ(table.row_count, 100);
}
