// Fuzz support: arbitrary bytes cut at NUL bytes into a program's argument vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// The words of data (each NUL byte ends one), behind a program name; at most kMostWords.
inline constexpr std::size_t kMostWords = 64;
inline std::vector<std::string> command_line_words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"program"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < kMostWords; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty() && words.size() < kMostWords) words.push_back(word);
  return words;
}

// Pointers to the words, as argv holds them.
inline std::vector<const char*> argument_vector(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return argv;
}

}  // namespace fuzzing
