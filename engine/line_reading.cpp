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

bool skip_byte_order_mark(std::istream& in) {
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  for (int i = 0; i < 3; ++i) {
    if (in.peek() != static_cast<unsigned char>(kMark[i])) {
      // Put back what matched of the mark: it belongs to the data.
      for (; i > 0; --i) in.unget();
      in.clear(in.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
      return false;
    }
    in.get();
  }
  return true;
}

}  // namespace mining
