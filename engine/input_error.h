// The error a reader or the command-line check raises for input it cannot accept.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace mining {

// Bad input: the message says what is wrong and where (file and line, or argument).
// The entry point prints it as one line on standard error and ends with exit status 1.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

// Input text as it can stand inside a one-line message: control characters written as
// escapes (\t, \r, \xHH), and text beyond kExcerptLength characters cut off with "...".
inline constexpr std::size_t kExcerptLength = 60;
std::string printable_excerpt(std::string_view text);

}  // namespace mining
