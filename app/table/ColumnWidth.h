#pragma once

#include <cstddef>
#include <string_view>

namespace idq::table {

// How many columns of a monospaced grid UTF-8 text takes: two for a wide East Asian
// character (CJK, Hangul, fullwidth forms), one for any other character.
[[nodiscard]] std::size_t displayWidth(std::string_view utf8);

// The first `characters` characters of UTF-8 text, as bytes; all of it when it is shorter.
[[nodiscard]] std::size_t prefixLength(std::string_view utf8, std::size_t characters);

}  // namespace idq::table
