#pragma once

#include <string>
#include <string_view>

#include "text/Bytes.h"
#include "text/Text.h"

// Conversions between code pages, named by the platform's code-page numbers: 0 is the system
// code page, which is always GBK (936) here, whatever the locale says; 65001 is UTF-8.
// No conversion rejects its input: a byte sequence the source code page cannot decode becomes
// U+FFFD, and a character the target code page cannot hold becomes "?".
namespace idq {

inline constexpr int kSystemCodePage = 0;
inline constexpr int kGbkCodePage = 936;
inline constexpr int kUtf8CodePage = 65001;

// The text as little-endian UTF-16 units, ending with one zero unit (the empty text gives the
// lone terminator). Empty for a code page this system cannot convert.
[[nodiscard]] Bytes TextToUtf16(const Text& text, int codePage = kUtf8CodePage);
// The UTF-16 units up to the first zero unit, encoded in the code page. Empty for a code page
// this system cannot convert.
[[nodiscard]] Text Utf16ToText(const Bytes& utf16, int codePage = kSystemCodePage);

// GBK bytes as UTF-8, for the script engine, which works in UTF-8.
[[nodiscard]] std::string gbkToUtf8(std::string_view gbk);
// UTF-8 from the script engine as GBK text; the text ends at the first NUL.
[[nodiscard]] Text utf8ToGbk(std::string_view utf8);

}  // namespace idq
