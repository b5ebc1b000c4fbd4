// Tables in byte form.
#include "engine/table_transfer.h"

#include <cstdint>
#include <vector>

#include "engine/input_error.h"

namespace mining {

namespace {

// Writes a table into a message and rebuilds it from one. Both directions walk the same fields in
// the same order: two counts, the number of rows, each row with its length, the weights and their
// total. The bytes carry no field names, so a change to one side needs the same change to the
// other.
[[noreturn]] void broken() { throw InputError("a message of the run holds a broken table"); }

// Adds a row read whole to the table's rows: the one place that knows how rows are stored.
void append_row(Table& table, const std::vector<double>& row) { table.rows.add_row(row); }

}  // namespace

void put_table(ByteWriter& out, const Table& table) {
  out.put<int>(table.row_count);
  out.put<int>(table.attribute_count);
  out.put<std::uint64_t>(table.rows.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto row = table.rows[r];
    out.put<std::uint64_t>(row.size());
    // A length followed by the values is the layout put_list gives, so get_list can read each row
    // back.
    for (std::size_t k = 0; k < row.size(); ++k) out.put<double>(row[k]);
  }
  out.put_list(table.weights);
  out.put<long long>(table.total_weight);
}

void get_table(ByteReader& in, RowForm form, Table& table) {
  table = Table{};
  table.row_count = in.get<int>();
  table.attribute_count = in.get<int>();
  const std::uint64_t rows = in.get<std::uint64_t>();
  if (table.row_count < 0 || table.attribute_count < 0 ||
      rows != static_cast<std::uint64_t>(table.row_count)) {
    broken();
  }
  std::vector<double> row;
  for (std::uint64_t r = 0; r < rows; ++r) {
    in.get_list(row);
    // A transaction row {2, 5, 9} has size 3 and fits, as 2 == 3 - 1; an empty row fails before
    // row[0] is read.
    const bool fits = form == RowForm::kDense
                          ? row.size() == static_cast<std::size_t>(table.attribute_count)
                          : !row.empty() && row[0] == static_cast<double>(row.size() - 1);
    if (!fits) broken();
    append_row(table, row);
  }
  in.get_list(table.weights);
  table.total_weight = in.get<long long>();
}

}  // namespace mining
