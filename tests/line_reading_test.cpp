#include "engine/line_reading.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines read_line gives for text, after a byte-order mark is skipped as skip_byte_order_mark
// skips it.
std::vector<std::string> lines_one_by_one(const std::string& text, bool& mark) {
  std::istringstream in(text);
  mark = mining::skip_byte_order_mark(in);
  std::vector<std::string> lines;
  std::string line;
  while (mining::read_line(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> lines_in_blocks(const std::string& text, std::size_t block_size,
                                         bool& mark, std::int64_t& taken) {
  std::istringstream in(text);
  mining::BlockLines blocks(in, block_size);
  mark = blocks.skip_byte_order_mark();
  std::vector<std::string> lines;
  std::string_view line;
  while (blocks.next(line)) {
    // The byte behind a line ends it: no digit and no blank.
    const char behind = line.data()[line.size()];
    EXPECT_TRUE(behind == '\n' || behind == '\r' || behind == '\0') << static_cast<int>(behind);
    lines.emplace_back(line);
  }
  EXPECT_FALSE(blocks.failed());
  taken = blocks.taken();
  return lines;
}

// Lines read in blocks of any size are the lines read one by one: line feeds, carriage returns
// before them and alone, a last line with and without its line end, marks and parts of marks,
// NUL bytes, and lines longer than the block.
TEST(BlockLines, SameLinesAsReadLine) {
  const std::string cases[] = {
      "",
      "\n",
      "a",
      "a\r",
      "a\r\n",
      "1 2\n3 4\r\n\r\n5\r6\n\n7",
      "\xEF\xBB\xBF" "1\n2\n",
      "\xEF\xBB" "1\n",
      "\xEF\xBB\xBF",
      std::string("x\0y\n\0\n", 6),
      std::string(5000, '9') + "\n" + std::string(3000, ' ') + "\r\n1",
  };
  std::mt19937 random(7);
  std::vector<std::string> texts(std::begin(cases), std::end(cases));
  for (int k = 0; k < 200; ++k) {
    std::string text;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) text.push_back("12 \r\n\n\xEF"[random() % 7]);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    bool mark = false;
    const std::vector<std::string> expected = lines_one_by_one(text, mark);
    for (const std::size_t block : {1u, 2u, 3u, 7u, 64u, 1u << 20}) {
      bool block_mark = false;
      std::int64_t taken = 0;
      EXPECT_EQ(lines_in_blocks(text, block, block_mark, taken), expected)
          << "block " << block << ", text \"" << text << "\"";
      EXPECT_EQ(block_mark, mark);
      EXPECT_EQ(taken, static_cast<std::int64_t>(text.size()));
    }
  }
}

}  // namespace
