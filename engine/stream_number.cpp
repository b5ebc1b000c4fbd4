// Default stream formatting of doubles through std::to_chars.
#include "engine/stream_number.h"

#include <charconv>

namespace mining {

void append_stream_number(std::string& text, double v) {
  // "%.6g" needs at most 13 characters ("-1.23457e+308"); "-nan" and "-inf" fewer.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  text.append(buffer, result.ptr);
}

}  // namespace mining
