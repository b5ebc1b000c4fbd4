// Reading input files line by line, with Windows line ends taken as line ends.
#pragma once

#include <iosfwd>
#include <string>

namespace mining {

// Reads the next line of in into line, without its line end; a carriage return directly
// before the line feed belongs to the line end and is dropped too. Returns false at the end
// of the input (as std::getline does).
bool read_line(std::istream& in, std::string& line);

// Skips a UTF-8 byte-order mark (EF BB BF) at the current place of in, which should be the
// start of a file; anything else is left to be read. True when one was skipped.
bool skip_byte_order_mark(std::istream& in);

}  // namespace mining
