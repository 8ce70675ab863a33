#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace idq::table {

// Text file bytes as UTF-8: UTF-8 after its byte order mark, UTF-16 LE or BE after theirs,
// UTF-8 as it is when it is well formed, else GBK. Bad sequences become U+FFFD. The text is what
// follows `start`: well-formed UTF-8 stays where it is, after its mark, so a long table is not
// moved.
[[nodiscard]] std::string textFileToUtf8(std::string bytes, std::size_t& start);
// Whether bytes without a UTF-16 byte order mark hold a NUL in their first 8 KiB, as no
// text file does.
[[nodiscard]] bool looksBinary(std::string_view bytes);
// Whether every byte belongs to a well-formed UTF-8 character; true for empty.
[[nodiscard]] bool isWellFormedUtf8(std::string_view bytes);
// Well-formed UTF-8: each byte that starts no well-formed character becomes U+FFFD.
[[nodiscard]] std::string wellFormedUtf8(std::string_view bytes);

}  // namespace idq::table
