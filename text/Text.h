#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace idq {

namespace detail {
struct TextPieces;
}

// An owned text of GBK bytes. It never holds a NUL byte: construction stops at the first
// one. The absent and the empty text are the same value here. Positions and lengths in the
// text operations count bytes, not characters.
class Text {
 public:
  Text() = default;
  // Cheap conversions from literals and C strings; a null pointer gives the empty text.
  Text(const char* bytes);  // NOLINT(google-explicit-constructor)
  explicit Text(std::string_view bytes);
  explicit Text(std::string&& bytes);

  // A key that only the operations building texts from pieces of other texts can make. Such
  // bytes hold no NUL, so the constructors that take the key do not look for one.
  class Unscanned {
    friend struct detail::TextPieces;
    Unscanned() = default;
  };
  Text(std::string_view bytes, Unscanned /*key*/) : bytes_(bytes) {}
  Text(std::string&& bytes, Unscanned /*key*/) : bytes_(std::move(bytes)) {}

  [[nodiscard]] const std::string& bytes() const { return bytes_; }
  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] const char* c_str() const { return bytes_.c_str(); }
  [[nodiscard]] int length() const { return static_cast<int>(bytes_.size()); }
  [[nodiscard]] bool isEmpty() const { return bytes_.empty(); }
  // The byte at a 0-based offset, as 0..255; 0 past the end (the terminator).
  [[nodiscard]] unsigned char byteAt(int offset) const {
    return offset >= 0 && offset < length() ? static_cast<unsigned char>(bytes_[offset]) : 0;
  }

  friend bool operator==(const Text&, const Text&) = default;

 private:
  std::string bytes_;
};

}  // namespace idq
