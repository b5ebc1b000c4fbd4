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

// The printable excerpt of text in double quotes, as error lines quote input.
std::string quoted_excerpt(std::string_view text);

// The first control character of text (below 0x20, or 0x7F), or -1 when it holds none: a
// name reaches tables and pages as it stands, where a line end or a tab would break a row.
int first_control_character(std::string_view text);

// How an error line shows a control character: its code, and its name where a reader would
// not know it by the code ("0x0D (carriage return)").
std::string control_character_name(int c);

}  // namespace mining
