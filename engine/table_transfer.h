// A table in the byte form of the messages of a distributed run: what process 0 read, as
// the other processes evaluate from it.
#pragma once

#include "engine/table.h"
#include "engine/transport.h"

namespace mining {

// How the rows of a table are laid out, which the reading side checks.
enum class RowForm {
  kDense,         // every row holds attribute_count values
  kTransactions,  // entry 0 of a row is the count k of the entries 1..k that follow
};

// Appends the table: its counts, its rows, its weights.
void put_table(ByteWriter& out, const Table& table);

// Reads a table put_table wrote into table (its rows replaced); rows that do not have the
// given form throw InputError, as bytes that end too soon do.
void get_table(ByteReader& in, RowForm form, Table& table);

}  // namespace mining
