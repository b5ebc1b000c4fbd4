// Helpers of the HTML report tests: counting marks in a page, cutting out one element, and
// checking that the elements of a page nest properly.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace html_structure {

// How often needle occurs in text (not overlapping).
inline int count(std::string_view text, std::string_view needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

// The text from the first occurrence of open up to the end of the first close after it; empty
// when either is missing.
inline std::string between(const std::string& text, const std::string& open,
                           const std::string& close) {
  const std::size_t begin = text.find(open);
  if (begin == std::string::npos) return "";
  const std::size_t end = text.find(close, begin);
  if (end == std::string::npos) return "";
  return text.substr(begin, end + close.size() - begin);
}

// An empty string when every element of page that is opened is closed again in order
// (void and self-closed elements aside, script and style content skipped, a table cell
// closed by the next cell or the end of its row as HTML allows); else what broke.
inline std::string nesting_problem(const std::string& page) {
  static const std::vector<std::string> kVoid = {"meta", "wbr", "br"};
  std::vector<std::string> open;
  std::size_t at = 0;
  while ((at = page.find('<', at)) != std::string::npos) {
    if (page.compare(at, 2, "<!") == 0) {
      at = page.find('>', at);
      continue;
    }
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) return "a tag without its end";
    const bool closing = page[at + 1] == '/';
    std::size_t name_end = at + (closing ? 2 : 1);
    while (name_end < end && page[name_end] != ' ' && page[name_end] != '/' &&
           page[name_end] != '>') {
      ++name_end;
    }
    const std::string name = page.substr(at + (closing ? 2 : 1), name_end - at - (closing ? 2 : 1));
    const bool cell_open = !open.empty() && (open.back() == "td" || open.back() == "th");
    if (cell_open && ((closing && name == "tr") || (!closing && (name == "td" || name == "th")))) {
      open.pop_back();
    }
    if (closing) {
      if (open.empty() || open.back() != name) return "</" + name + "> closes nothing open";
      open.pop_back();
    } else if (page[end - 1] != '/' && std::find(kVoid.begin(), kVoid.end(), name) == kVoid.end()) {
      if (name == "script" || name == "style") {
        const std::size_t close = page.find("</" + name + ">", end);
        if (close == std::string::npos) return "<" + name + "> is never closed";
        at = close + name.size() + 3;
        continue;
      }
      open.push_back(name);
    }
    at = end + 1;
  }
  return open.empty() ? "" : "<" + open.back() + "> is never closed";
}

}  // namespace html_structure
