// Fuzz target: pairsift's command line, through the option layer and the positional parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/command_options.h"
#include "fuzz/command_line_words.h"
#include "pairsift/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto words = fuzzing::command_line_words(data, size);
  const auto argv = fuzzing::argument_vector(words);
  const mining::CommandOptions options = mining::parse_command_options(
      static_cast<int>(argv.size()), argv.data(), pairsift::kOptions);
  std::string error = options.error;
  if (error.empty()) mining::thread_count(options, error);
  const pairsift::ParsedArguments parsed = pairsift::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data());
  if (!parsed.show_usage && parsed.error.empty()) {
    if (parsed.settings.number_of_result < 1 || parsed.settings.left_count < 0) {
      __builtin_trap();
    }
  }
  return 0;
}
