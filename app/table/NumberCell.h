#pragma once

#include <string>
#include <string_view>

#include "app/table/Table.h"

namespace idq::table {

// The shortest decimal that reads back as `value`, positional from 1E-7 up to 1E21 and in
// the "1.5E+300" form outside; "0" for either zero, empty for a value that is not finite.
[[nodiscard]] std::string numberText(double value);
// Whether `value` is held exactly: a non-integral value or an integer up to 2^53 is; an
// integer above 2^53 and a value that is not finite are not.
[[nodiscard]] bool isExactNumber(double value);
// A Number cell for `value`, with its text and exactness from the two rules above.
[[nodiscard]] Cell numberCell(double value, std::string_view format);
[[nodiscard]] Cell numberCell(double value, NumberFormat format);
// A Text cell, or an Empty one for the empty text.
[[nodiscard]] Cell textCell(std::string text);

}  // namespace idq::table
