#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace idq {

// SHA-256 (FIPS 180-4) of bytes given in pieces: the journal's names and checksums. Kept here
// rather than taken from libcrypto, which a program that only checks numbers would load at
// start for nothing.
class Sha256 {
 public:
  Sha256();

  // Adds bytes after those before; the pieces' bounds do not matter.
  void update(std::string_view bytes);
  // The 32 bytes of the digest of all that was added. Call it once.
  [[nodiscard]] std::string finish();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> block_{};
  std::size_t filled_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace idq
