// What one field of a table with a header holds: nothing (a missing value), a number, or a
// text.
#pragma once

#include <string_view>

namespace mining {

enum class FieldKind {
  missing,     // empty or blank, "NA", or a not-a-number value ("NaN", "nan")
  number,      // a finite decimal number
  not_finite,  // a number beyond the range of a double, or an infinity ("inf")
  text,        // anything else
};

// Reads one field's text: blanks (spaces, tabs) around a number or a missing-value marker
// are allowed; a number is an optional sign, digits with an optional decimal point and an
// optional exponent, read to the nearest double as strtod reads it (a number too small for
// a double reads as strtod gives it, 0 or a subnormal). value receives the number for
// FieldKind::number and is left alone otherwise.
FieldKind read_field(std::string_view text, double& value);

}  // namespace mining
