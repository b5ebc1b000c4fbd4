// Fuzz target: pairsift's command line, through the option layer and the positional parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/command_options.h"
#include "fuzz/command_line_words.h"
#include "pairsift/arguments.h"
#include "pairsift/input_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto words = fuzzing::command_line_words(data, size);
  const auto argv = fuzzing::argument_vector(words);
  const mining::CommandOptions options = mining::parse_command_options(
      static_cast<int>(argv.size()), argv.data(), pairsift::kOptions);
  std::string error = options.error;
  if (error.empty()) mining::thread_count(options, error);
  std::string input_error;
  const pairsift::InputOptions input = pairsift::input_options(options, input_error);
  if (input_error.empty()) {
    // Only a named input has a separator, left items or a numbered copy, and no separator
    // is a quote or a line end.
    if (!input.named() && (!input.left_file.empty() || !input.numbered_file.empty() ||
                           options.has("separator"))) {
      __builtin_trap();
    }
    if (input.separator == '"' || input.separator == '\n' || input.separator == '\r') {
      __builtin_trap();
    }
    if (input.named() && options.has("names")) __builtin_trap();
  }
  const pairsift::ParsedArguments parsed = pairsift::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data());
  if (!parsed.show_usage && parsed.error.empty()) {
    if (parsed.settings.number_of_result < 1 || parsed.settings.left_count < 0) {
      __builtin_trap();
    }
  }
  return 0;
}
