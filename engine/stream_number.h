// Doubles written as a default-formatted C++ stream writes them (six significant digits,
// "%g" style), without the stream's per-number overhead.
#pragma once

#include <string>

namespace mining {

// Appends v to text exactly as `out << v` writes it on a stream with default flags and
// precision (as printf "%.6g" in the C locale: "0.333333", "1e+06", "-0", "inf", "-nan").
void append_stream_number(std::string& text, double v);

}  // namespace mining
