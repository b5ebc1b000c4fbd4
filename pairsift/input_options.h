// How pairsift's input is written and what it adds to a run: --format (numbered transactions,
// baskets of item names, or a one-hot table), --separator, --left and --write-numbered.
#pragma once

#include <string>

#include "engine/command_options.h"
#include "engine/output_collisions.h"

namespace pairsift {

enum class InputFormat {
  transactions,  // per line the attribute numbers present, separated by blanks
  baskets,       // per line the names of the items present, separated by the separator
  onehot,        // a header line of item names, then rows of 0/1 (or false/true) cells
};

struct InputOptions {
  InputFormat format = InputFormat::transactions;
  char separator = ',';       // --separator: between the items of a basket or the cells of a row
  std::string left_file;      // --left: the left items, one name per line; empty: none
  std::string numbered_file;  // --write-numbered: where the numbered copy goes; empty: none

  // The input names its items, and the numbers are given to them by the reading.
  bool named() const { return format != InputFormat::transactions; }
};

// The name of a format as --format spells it.
const char* format_name(InputFormat format);

// Reads --format (transactions, baskets or onehot), --separator (one character; "\t" or
// "tab" for a tab), --left and --write-numbered. Sets error, naming the option, for a value
// it does not know or that is empty, for a separator that is a quote or a line end, for
// --separator, --left or --write-numbered without item names to number, and for --names
// beside a format that names its items.
InputOptions input_options(const mining::CommandOptions& options, std::string& error);

// The file of names written beside the numbered copy: file followed by ".names".
std::string numbered_names_file(const std::string& numbered_file);

// Adds the --left file to the run's inputs, and the numbered copy and its names file to its
// outputs, so that no output is written over another file of the run.
void add_input_files(const InputOptions& input, mining::RunFiles& files);

}  // namespace pairsift
