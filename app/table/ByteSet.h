#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace idq::table {

// Up to four byte values, looked for eight bytes at a time: the reader and the writer of text
// tables pass every byte of a table through such a test.
class ByteSet {
 public:
  // `bytes` holds one to four values, none of them NUL.
  ByteSet(std::initializer_list<char> bytes) {
    std::size_t at = 0;
    for (const char c : bytes) {
      if (at < kMost) values_[at++] = static_cast<unsigned char>(c);
      members_[static_cast<unsigned char>(c)] = true;
    }
    for (; at < kMost; ++at) values_[at] = values_[0];
    for (std::size_t i = 0; i < kMost; ++i) repeated_[i] = kOnes * values_[i];
  }

  [[nodiscard]] bool has(char c) const { return members_[static_cast<unsigned char>(c)]; }

  // Whether a byte of `text` is one of the set.
  [[nodiscard]] bool anyIn(std::string_view text) const {
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      if (holdsAny(wordAt(text, at))) return true;
    }
    if (at == text.size()) return false;
    // The last bytes: the eight that end the text, or fewer after NULs that match nothing.
    if (text.size() >= 8) return holdsAny(wordAt(text, text.size() - 8));
    std::uint64_t word = 0;
    std::memcpy(&word, text.data(), text.size());
    return holdsAny(word);
  }

  // The position of the first byte of the set in `text` from `at` on, or the size.
  [[nodiscard]] std::size_t find(std::string_view text, std::size_t at) const {
    for (; at + 8 <= text.size(); at += 8) {
      const std::uint64_t found = matches(wordAt(text, at));
      if (found == 0) continue;
      // The first byte's mark is exact, as the borrow marks wrongly only bytes after a true
      // match; read big-endian, those come first, and the bytes are looked at one by one.
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
      }
      break;
    }
    while (at < text.size() && !has(text[at])) ++at;
    return at;
  }

 private:
  static constexpr std::size_t kMost = 4;
  static constexpr std::uint64_t kOnes = 0x0101010101010101u;
  static constexpr std::uint64_t kHighs = 0x8080808080808080u;

  static std::uint64_t wordAt(std::string_view text, std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    return word;
  }

  // The high bit of each byte of `word` that is one of the set, and maybe of bytes after it: a byte
  // equal to a value leaves a zero byte after the exclusive or, which the borrow of the subtraction
  // shows in its high bit.
  [[nodiscard]] std::uint64_t matches(std::uint64_t word) const {
    std::uint64_t found = 0;
    for (const std::uint64_t value : repeated_) {
      const std::uint64_t v = word ^ value;
      found |= (v - kOnes) & ~v & kHighs;
    }
    return found;
  }
  [[nodiscard]] bool holdsAny(std::uint64_t word) const { return matches(word) != 0; }

  std::array<unsigned char, kMost> values_{};
  std::array<std::uint64_t, kMost> repeated_{};
  std::array<bool, 256> members_{};
};

}  // namespace idq::table
