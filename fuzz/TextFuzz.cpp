// The text operations on arbitrary bytes: a search gives the first or last match that starts a
// character, a split joins back to its text, trim leaves no space at the ends, and a
// number of at most 13 significant digits survives toText and toNumber.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/TextOps.h"

namespace {

using idq::CaseMode;
using idq::Text;

// Aborting is what makes the fuzzer stop and keep the input that broke the rule; unlike assert, it
// also works in builds with NDEBUG.
void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Offsets at which a character starts, stepping as the operations do.
std::vector<bool> characterStarts(const std::string& bytes) {
  // The extra slot stays false and makes the end offset a valid index. For the bytes 41 B0 A1 the
  // marks are true, true, false, false.
  std::vector<bool> starts(bytes.size() + 1, false);
  std::size_t at = 0;
  while (at < bytes.size()) {
    starts[at] = true;
    if (static_cast<unsigned char>(bytes[at]) >= 0x80) {
      if (at + 1 >= bytes.size()) break;
      at += 2;
    } else {
      ++at;
    }
  }
  return starts;
}

// A space is the single byte 0x20 or the pair A1 A1, the full-width space of GBK. The offset must
// be a character start inside the bytes, or the halves of two neighbouring pairs could look like a
// space.
bool isSpaceAt(const std::string& bytes, std::size_t at) {
  if (bytes[at] == ' ') return true;
  return static_cast<unsigned char>(bytes[at]) == 0xA1 && at + 1 < bytes.size() &&
         static_cast<unsigned char>(bytes[at + 1]) == 0xA1;
}

bool endsInIncompleteCharacter(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) >= 0x80) {
      if (at + 1 >= bytes.size()) return true;
      at += 2;
    } else {
      ++at;
    }
  }
  return false;
}

bool matchesAt(const std::string& text, std::size_t at, const std::string& sought, bool fold) {
  if (at + sought.size() > text.size()) return false;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[at + i]);
    unsigned char b = static_cast<unsigned char>(sought[i]);
    // Folding goes byte by byte, so a second byte of 0x41..0x5A is folded as well; find and
    // findLast have to agree with this for checkSearches to pass.
    if (fold) {
      if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    }
    if (a != b) return false;
  }
  return true;
}

void checkSearches(const Text& text, const Text& sought) {
  if (sought.isEmpty()) return;
  const std::vector<bool> starts = characterStarts(text.bytes());
  for (const CaseMode mode : {CaseMode::Exact, CaseMode::IgnoreCase}) {
    const bool fold = mode == CaseMode::IgnoreCase;
    // Every character start tried in turn gives the first and the last match.
    int first = -1;
    // Positions count from 1 and -1 stands for no match: "b" in "abcb" gives first 2 and last 4.
    int last = -1;
    for (std::size_t at = 0; at < text.bytes().size(); ++at) {
      if (!starts[at] || !matchesAt(text.bytes(), at, sought.bytes(), fold)) continue;
      if (first == -1) first = static_cast<int>(at + 1);
      last = static_cast<int>(at + 1);
    }
    check(idq::find(text, sought, mode) == first, "find gives the first match");
    check(idq::findLast(text, sought, mode) == last, "findLast gives the last match");
  }
}

void checkSplit(const Text& text, const Text& separator) {
  if (separator.isEmpty()) return;
  std::string joined;
  bool first = true;
  for (const Text& item : idq::split(text, separator)) {
    if (!first) joined += separator.bytes();
    joined += item.bytes();
    first = false;
  }
  const std::string& original = text.bytes();
  const bool same = joined == original;
  // A separator at the very end may yield no empty last item: "a,b," split into "a" and "b" joins
  // to "a,b", which lacks just the final comma.
  const bool lessTrailing = joined + separator.bytes() == original;
  check(same || lessTrailing, "split joins back to its text");
}

void checkTrim(const Text& text) {
  const std::string trimmed = idq::trim(text).bytes();
  if (trimmed.empty()) return;
  check(!isSpaceAt(trimmed, 0), "no space at the start");
  if (endsInIncompleteCharacter(text.bytes())) return;
  const std::vector<bool> starts = characterStarts(trimmed);
  // The last byte may be the second of a pair, so the loop steps back to where that character
  // starts. It ends at 0 at the latest, since the first byte is marked as a start.
  std::size_t last = trimmed.size() - 1;
  while (!starts[last]) --last;
  check(!isSpaceAt(trimmed, last), "no space at the end");
}

void checkNumber(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return;
  double value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value) || (value != 0 && std::fabs(value) < 1e-300)) return;
  char rounded[64];
  // One digit before the point and twelve after it make the 13 significant digits; 1/3 becomes
  // 3.333333333333e-01.
  std::snprintf(rounded, sizeof rounded, "%.12e", value);
  const double thirteenDigits = std::strtod(rounded, nullptr);
  if (!std::isfinite(thirteenDigits)) return;
  check(idq::toNumber(idq::toText(thirteenDigits)) == thirteenDigits, "toText then toNumber");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The first byte chooses how much of the rest is the sought text or separator.
  const std::size_t cut = size == 0 ? 0 : 1 + data[0] % 8;
  // A first byte of 10 gives cut 3: bytes 1 and 2 are sought and the text runs from byte 3. The
  // sought text has 0 to 7 bytes. The min calls matter because substr throws when its start lies
  // beyond the end.
  const Text sought(input.substr(std::min<std::size_t>(1, size), cut > 1 ? cut - 1 : 0));
  const Text text(input.substr(std::min(size, cut)));

  checkSearches(text, sought);
  checkSplit(text, sought);
  checkTrim(text);
  static_cast<void>(idq::replace(text, sought, "x", CaseMode::IgnoreCase));
  static_cast<void>(idq::toNumber(text));
  static_cast<void>(idq::toInteger(text));
  checkNumber(data, size);
  return 0;
}
