// Reading input files line by line.
#include "engine/line_reading.h"

#include <istream>

namespace mining {

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // getline stops at end of file without a line feed; only a line feed ends a CR LF pair.
  if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace mining
