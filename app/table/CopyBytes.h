#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace idq::table {

// Copies `bytes` to `out` and gives the end. A table's fields are mostly a few bytes long, and
// are copied in two words rather than by a call.
inline char* copyBytes(char* out, std::string_view bytes) {
  const std::size_t size = bytes.size();
  const char* from = bytes.data();
  if (size > 16 && size <= 32) {
    std::memcpy(out, from, 16);
    std::memcpy(out + size - 16, from + size - 16, 16);
  } else if (size >= 8 && size <= 16) {
    std::memcpy(out, from, 8);
    std::memcpy(out + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(out, from, 4);
    std::memcpy(out + size - 4, from + size - 4, 4);
  } else if (size < 4) {
    for (std::size_t at = 0; at < size; ++at) out[at] = from[at];
  } else {
    std::memcpy(out, from, size);
  }
  return out + size;
}

// `text` made to hold `bytes`, its room used again when it is enough.
inline void assignBytes(std::string& text, std::string_view bytes) {
  text.resize(bytes.size());
  copyBytes(text.data(), bytes);
}

}  // namespace idq::table
