// Fuzz target: pairmerge's command line, through the option layer and the positional parser.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/command_options.h"
#include "fuzz/command_line_words.h"
#include "pairmerge/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto words = fuzzing::command_line_words(data, size);
  const auto argv = fuzzing::argument_vector(words);
  const mining::CommandOptions options = mining::parse_command_options(
      static_cast<int>(argv.size()), argv.data(), pairmerge::kOptions);
  std::string error = options.error;
  if (error.empty()) mining::thread_count(options, error);
  const pairmerge::TableInput input = pairmerge::table_input(options, error);
  const pairmerge::ParsedArguments parsed = pairmerge::parse_arguments(
      static_cast<int>(options.positional.size()), options.positional.data(),
      input.has_header());
  if (!parsed.show_usage && parsed.error.empty()) {
    // Accepted lines keep their promises: counts not negative, capacity at least 1, right
    // attributes ascending and each once (a position for each), and with a header every
    // categorical column named.
    const pairmerge::Arguments& a = parsed.arguments;
    if (a.number_of_result < 1 || a.categorical_count < 0) __builtin_trap();
    if (a.right_attribute_positions.size() != a.right_attributes.size()) __builtin_trap();
    for (std::size_t i = 1; i < a.right_attributes.size(); ++i) {
      if (a.right_attributes[i - 1] >= a.right_attributes[i]) __builtin_trap();
    }
    if (input.has_header() &&
        (!a.right_attributes.empty() ||
         a.categorical_texts.size() != static_cast<std::size_t>(a.categorical_count))) {
      __builtin_trap();
    }
  }
  std::ostringstream usage;
  pairmerge::write_usage(usage);
  return 0;
}
