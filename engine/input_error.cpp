// Input text made fit for a one-line error message.
#include "engine/input_error.h"

namespace mining {

std::string printable_excerpt(std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The limit counts bytes of the input, not of the result: a text of exactly 60 bytes ends the
    // loop first and gets no dots, while one of 61 is cut after 60.
    if (i == kExcerptLength) {
      out += "...";
      break;
    }
    // Taken as unsigned, since a plain char may be signed: bytes from 0x80 on, as in UTF-8 names,
    // would then compare below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      // High half first, so that byte 0x1b comes out as \x1b.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string quoted_excerpt(std::string_view text) {
  std::string shown(1, '"');
  shown += printable_excerpt(text);
  shown += '"';
  return shown;
}

int first_control_character(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return u;
  }
  return -1;
}

std::string control_character_name(int c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "0x";
  text += kHex[(c >> 4) & 15];
  text += kHex[c & 15];
  if (c == '\n') text += " (line feed)";
  if (c == '\r') text += " (carriage return)";
  if (c == '\t') text += " (tab)";
  return text;
}

}  // namespace mining
