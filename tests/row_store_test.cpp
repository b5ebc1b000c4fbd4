#include "engine/row_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "row_values.h"

namespace {

using testing_support::row_values;

// Rows added whole, value by value and in place read back as added, in order, with their
// lengths; an open row is no row until it is closed.
TEST(RowStore, RowsReadBackAsAdded) {
  mining::RowStore rows;
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows.begin(), rows.end());
  const std::vector<double> first{1.5, -2, 0};
  rows.add_row(first);
  rows.append(7);
  EXPECT_EQ(rows.size(), 1u);  // the open row is not counted yet
  rows.append(8);
  rows.close_row();
  rows.close_row();  // an empty row
  const std::span<double> filled = rows.add_row(2);
  filled[0] = 3;
  filled[1] = 4;
  rows.append(9);
  rows.append(5);
  rows.append(9);
  rows.open_row()[0] = 1;
  rows.shorten_open_row(2);
  rows.close_row();

  const std::vector<std::vector<double>> expected{{1.5, -2, 0}, {7, 8}, {}, {3, 4}, {1, 5}};
  ASSERT_EQ(rows.size(), expected.size());
  std::vector<std::vector<double>> seen;
  for (const std::span<const double> row : std::as_const(rows)) seen.push_back(row_values(row));
  EXPECT_EQ(seen, expected);
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(row_values(rows[r]), expected[r]);
  EXPECT_EQ(rows.values().size(), 9u);
  EXPECT_EQ(rows, mining::RowStore(expected));

  // Rows are written in place through a store that is not const.
  for (const std::span<double> row : rows) {
    for (double& v : row) v *= 2;
  }
  EXPECT_EQ(row_values(rows[1]), (std::vector<double>{14, 16}));
  rows.clear();
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows, mining::RowStore());
}

// Equal stores hold the same rows: row breaks count, values compare as doubles do.
TEST(RowStore, EqualityComparesRowsAndValues) {
  const mining::RowStore rows{{1, 2}, {3}};
  EXPECT_EQ(rows, (mining::RowStore{{1, 2}, {3}}));
  EXPECT_EQ(rows, (mining::RowStore{{1, 2}, {3}}));
  EXPECT_NE(rows, (mining::RowStore{{1}, {2, 3}}));
  EXPECT_NE(rows, (mining::RowStore{{1, 2}, {3}, {}}));
  EXPECT_NE(rows, (mining::RowStore{{1, 2}, {4}}));
  EXPECT_EQ((mining::RowStore{{0.0}}), (mining::RowStore{{-0.0}}));
  mining::RowStore reserved;
  reserved.reserve(10, 100);
  EXPECT_EQ(reserved, mining::RowStore());
}

}  // namespace
