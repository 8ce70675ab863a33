// The answer decoding on arbitrary bytes: the result is well-formed GBK, and ASCII comes back
// unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/query/Utf8ToLocal.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Every byte below 0x80 stands alone; 0x81..0xFE lead a pair whose second byte is 0x40..0x7E
// or 0x80..0xFE. No zero byte.
bool isWellFormedGbk(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    if (lead == 0x80 || lead == 0xFF || at + 1 >= text.size()) return false;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < 0x40 || second == 0x7F || second == 0xFF) return false;
    at += 2;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const idq::Text input(bytes);
  const idq::Text local = idq::Utf8ToLocal(input);
  check(isWellFormedGbk(local.view()), "the result is well-formed GBK");
  bool ascii = true;
  for (const char c : input.view()) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) check(local == input, "ASCII comes back unchanged");
  return 0;
}
