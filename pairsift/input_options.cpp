// The options of pairsift's input.
#include "pairsift/input_options.h"

#include "engine/input_error.h"

namespace pairsift {

// Turns the command-line options about the input into one InputOptions value and tells the run
// which files those options add. The format is read first, because the checks of the separator,
// the left file and the numbered copy ask named(), which depends on it. Reading goes on after a
// refusal, so the caller has to look at error before using the returned value. An empty file name
// means that the option was not given, and add_input_files then adds nothing for it.
const char* format_name(InputFormat format) {
  switch (format) {
    case InputFormat::baskets:
      return "baskets";
    case InputFormat::onehot:
      return "onehot";
    case InputFormat::transactions:
      break;
  }
  return "transactions";
}

InputOptions input_options(const mining::CommandOptions& options, std::string& error) {
  InputOptions input;
  // Keeps the first refusal: --format=csv --separator=ab reports the format, though both values
  // are refused. An error that is already set on entry stays as well.
  const auto refuse = [&error](const std::string& line) {
    if (error.empty()) error = line;
  };
  if (options.has("format")) {
    const std::string format = options.value_or("format", "");
    if (format == "transactions") {
      input.format = InputFormat::transactions;
    } else if (format == "baskets") {
      input.format = InputFormat::baskets;
    } else if (format == "onehot") {
      input.format = InputFormat::onehot;
    } else {
      refuse("option --format: expected transactions, baskets or onehot, got \"" +
             mining::printable_excerpt(format) + "\"");
    }
  }
  const char* const needs_names =
      ": only item names are numbered by the reading (--format=baskets or --format=onehot)";
  if (options.has("separator")) {
    const std::string separator = options.value_or("separator", "");
    // The first spelling is the two characters backslash and t. Both spellings are longer than one
    // character, so they have to be matched before the size test.
    if (separator == "\\t" || separator == "tab") {
      input.separator = '\t';
    } else if (separator.size() != 1) {
      // The size is counted in bytes, so an empty value is refused here, and so is a character
      // that UTF-8 writes in several bytes.
      refuse("option --separator: expected one character (\\t or tab for a tab), got \"" +
             mining::printable_excerpt(separator) + "\"");
    } else if (separator == "\"") {
      refuse("option --separator: the double quote quotes items and cannot separate them");
    } else if (separator == "\n" || separator == "\r") {
      refuse("option --separator: a line end ends the row and cannot separate items");
    } else {
      input.separator = separator[0];
    }
    // After an unknown --format the format is still transactions, so this refusal comes up too,
    // but the one about the format was first and is kept.
    if (!input.named()) {
      refuse("option --separator: only baskets and one-hot tables have separators "
             "(--format=baskets or --format=onehot)");
    }
  }
  if (options.has("left")) {
    input.left_file = options.value_or("left", "");
    if (input.left_file.empty()) {
      refuse("option --left: needs a file of item names: --left=FILE");
    } else if (!input.named()) {
      refuse(std::string("option --left") + needs_names);
    }
  }
  if (options.has("write-numbered")) {
    input.numbered_file = options.value_or("write-numbered", "");
    if (input.numbered_file.empty()) {
      refuse("option --write-numbered: needs a file name: --write-numbered=FILE");
    } else if (!input.named()) {
      refuse(std::string("option --write-numbered") + needs_names);
    }
  }
  if (options.has("names") && input.named()) {
    refuse(std::string("option --names: the item names of --format=") +
           format_name(input.format) + " name the attributes; give --names or --format=" +
           format_name(input.format) + ", not both");
  }
  return input;
}

std::string numbered_names_file(const std::string& numbered_file) {
  return numbered_file + ".names";
}

void add_input_files(const InputOptions& input, mining::RunFiles& files) {
  if (!input.left_file.empty()) files.inputs.push_back({"--left", input.left_file});
  if (!input.numbered_file.empty()) {
    files.outputs.push_back({"--write-numbered", input.numbered_file});
    // With --write-numbered=t.txt the run has two outputs, t.txt and t.txt.names.
    files.outputs.push_back(
        {"the names file of --write-numbered", numbered_names_file(input.numbered_file)});
  }
}

}  // namespace pairsift
