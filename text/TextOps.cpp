#include "text/TextOps.h"

#include <locale.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "text/Ascii.h"
#include "text/DoubleByte.h"
#include "text/Fatal.h"

namespace idq {

namespace detail {

// Texts of bytes cut from other texts and joined: they hold no NUL, so none is looked for.
struct TextPieces {
  static Text adopt(std::string&& bytes) { return Text(std::move(bytes), Text::Unscanned()); }
  static Text of(std::string_view bytes) { return Text(bytes, Text::Unscanned()); }
  static Text::Unscanned key() { return {}; }
};

}  // namespace detail

namespace {

using View = std::string_view;
constexpr std::size_t kNone = View::npos;

bool isLead(unsigned char byte) { return doubleByte::leadsPair(byte); }
unsigned char byteAt(View text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

unsigned char foldCase(unsigned char byte) {
  return static_cast<unsigned char>(ascii::toLower(static_cast<char>(byte)));
}

// Whether the sought text is at `at`, its first byte already known to match. Short texts are
// compared in place: a call to memcmp costs more than the few bytes.
inline bool restMatchesAt(View text, std::size_t at, View sought, CaseMode mode) {
  constexpr std::size_t kShort = 16;
  if (mode == CaseMode::Exact && sought.size() > kShort)
    return std::memcmp(text.data() + at + 1, sought.data() + 1, sought.size() - 1) == 0;
  for (std::size_t i = 1; i < sought.size(); ++i) {
    const unsigned char a = byteAt(text, at + i);
    const unsigned char b = byteAt(sought, i);
    if (a != b && (mode == CaseMode::Exact || foldCase(a) != foldCase(b))) return false;
  }
  return true;
}

// The scan position after the character at `at`, or kNone where a lead byte is the last byte
// (the scan ends there).
std::size_t stepFrom(View text, std::size_t at) {
  if (!isLead(byteAt(text, at))) return at + 1;
  return at + 1 < text.size() ? at + 2 : kNone;
}

constexpr std::size_t kBlock = 64;
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// Bit i of each mask stands for byte i of a 64-byte block: `high` for lead-range bytes,
// `first` for bytes equal to either form of the sought text's first byte.
struct BlockMasks {
  std::uint64_t high = 0;
  std::uint64_t first = 0;
};

// The masks of 64 readable bytes.
inline BlockMasks masksOf(const char* bytes, unsigned char lower, unsigned char upper) {
  BlockMasks masks;
#if defined(__SSE2__)
  const __m128i lowerForm = _mm_set1_epi8(static_cast<char>(lower));
  const __m128i upperForm = _mm_set1_epi8(static_cast<char>(upper));
  for (std::size_t part = 0; part < kBlock; part += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part));
    const __m128i equal =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, lowerForm), _mm_cmpeq_epi8(chunk, upperForm));
    masks.high |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(chunk)))
                  << part;
    masks.first |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(equal)))
                   << part;
  }
#else
  for (std::size_t i = 0; i < kBlock; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    masks.high |= static_cast<std::uint64_t>(byte >> 7) << i;
    masks.first |= static_cast<std::uint64_t>(byte == lower || byte == upper) << i;
  }
#endif
  return masks;
}

// The masks of the block at `at`. Bytes past the end read as 0, which is neither a lead nor
// any sought byte: no text holds a 0 byte.
inline BlockMasks blockMasks(View text, std::size_t at, unsigned char lower, unsigned char upper) {
  if (text.size() - at >= kBlock) return masksOf(text.data() + at, lower, upper);
  char padded[kBlock] = {};
  std::memcpy(padded, text.data() + at, text.size() - at);
  return masksOf(padded, lower, upper);
}

// How many lead-range bytes come right before `at`, counting back no further than `from`.
std::size_t highRunBefore(View text, std::size_t from, std::size_t at) {
  std::size_t end = at;
  while (end - from >= kBlock) {
    const std::uint64_t high = masksOf(text.data() + end - kBlock, 0, 0).high;
    if (high != kAllBits) return at - end + static_cast<std::size_t>(std::countl_one(high));
    end -= kBlock;
  }
  while (end > from && isLead(byteAt(text, end - 1))) --end;
  return at - end;
}

// The lead bytes among `high` when the scan starts at or below its lowest bit: every run of
// high bytes begins with a lead, and leads and second bytes alternate within it.
std::uint64_t leadsOf(std::uint64_t high) {
  constexpr std::uint64_t kEvenBits = 0x5555555555555555ULL;
  const std::uint64_t runStarts = high & ~(high << 1);
  // Adding a run's lowest bit clears the run, so only the runs that start on odd bits remain.
  const std::uint64_t oddRuns = (high + (runStarts & kEvenBits)) & high;
  return ((high & ~oddRuns) & kEvenBits) | (oddRuns & ~kEvenBits);
}

// Both forms of the sought text's first byte: the same byte twice unless case is folded and
// the byte is a letter.
struct FirstByte {
  FirstByte(char first, CaseMode mode) {
    const auto byte = static_cast<unsigned char>(first);
    lower = mode == CaseMode::Exact ? byte : foldCase(byte);
    const bool letter = mode == CaseMode::IgnoreCase && lower >= 'a' && lower <= 'z';
    upper = letter ? static_cast<unsigned char>(lower - ('a' - 'A')) : lower;
  }
  unsigned char lower;
  unsigned char upper;
};

// A block of the scan: 64 bytes from `base`, where a character starts.
struct Block {
  std::size_t base = kNone;
  BlockMasks masks;
};

// The block for a scan that starts at `start`. Where the first byte has one form and is not in
// the block, memchr finds the next one and the block moves to the character that holds it;
// base is kNone when there is none up to `last`.
Block freshBlock(View text, FirstByte first, std::size_t start, std::size_t last) {
  Block block{start, blockMasks(text, start, first.lower, first.upper)};
  if (block.masks.first != 0 || first.lower != first.upper) return block;
  const void* found = std::memchr(text.data() + start, first.lower, last + 1 - start);
  if (found == nullptr) return {};
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  // After an odd run of lead-range bytes the byte is a second byte; its lead starts there.
  block.base = at - (highRunBefore(text, start, at) & 1);
  block.masks = blockMasks(text, block.base, first.lower, first.upper);
  return block;
}

// True when the bytes end where their last character ends.
bool endsWhole(View bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) at += isLead(byteAt(bytes, at)) ? 2 : 1;
  return at == bytes.size();
}

// Calls onMatch(at) for each match of `sought` in a scan that starts at `from`, left to right;
// onMatch gives where the scan starts again (after the match, or kNone to stop). The scan
// steps over double-byte characters, so a match never begins at a second byte. The text is
// classified 64 bytes at a time and only bytes equal to the sought first byte are compared;
// stretches without that byte are crossed with memchr.
template <typename OnMatch>
void forEachMatch(View text, View sought, CaseMode mode, std::size_t from, OnMatch onMatch) {
  if (sought.empty() || sought.size() > text.size()) return;
  const std::size_t last = text.size() - sought.size();
  if (from > last) return;
  const FirstByte first(sought.front(), mode);
  // After a match of whole characters the characters of the text go on as they were.
  const bool whole = endsWhole(sought);
  Block block = freshBlock(text, first, from, last);
  std::size_t offset = 0;
  while (block.base != kNone) {
    const std::size_t base = block.base;
    const std::uint64_t scanned = kAllBits << offset;
    const std::uint64_t leads = leadsOf(block.masks.high & scanned);
    std::uint64_t candidates = block.masks.first & scanned & ~(leads << 1);
    if (last - base < kBlock - 1) candidates &= kAllBits >> (kBlock - 1 - (last - base));
    std::size_t resume = kNone;
    while (candidates != 0) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(candidates));
      if (sought.size() > 1 && !restMatchesAt(text, at, sought, mode)) {
        candidates &= candidates - 1;
        continue;
      }
      resume = onMatch(at);
      if (resume > last) return;
      if (!whole || resume - base >= kBlock) break;
      // Going on right after a one-byte match needs only the lowest candidate cleared, which
      // keeps the next candidate independent of the callback.
      candidates &= resume == at + 1 ? candidates - 1 : kAllBits << (resume - base);
      resume = kNone;
    }
    if (resume != kNone) {
      // The characters are counted afresh from where the scan starts again.
      offset = resume - base;
      if (offset >= kBlock) {
        block = freshBlock(text, first, resume, last);
        offset = 0;
      }
      continue;
    }
    // A lead in the last byte takes the next block's first byte with it.
    offset = static_cast<std::size_t>(leads >> 63);
    const std::size_t next = base + kBlock;
    if (next + offset > last) return;
    block = {next, blockMasks(text, next, first.lower, first.upper)};
    if ((block.masks.first >> offset) == 0) {
      block = freshBlock(text, first, next + offset, last);
      offset = 0;
    }
  }
}

// Builds a text from runs of a source text and copies of one short piece. Both go into a local
// buffer by fixed-size copies, so that short runs cost no length-dependent branches, and the
// buffer goes into the result in large appends. Callers keep the write position in a local
// variable, where the compiler can hold it in a register.
class Assembler {
 public:
  static constexpr std::size_t kRunStep = 64;
  static constexpr std::size_t kPieceStep = 32;
  static constexpr std::size_t kBuffer = 8192;

  Assembler(View source, View piece, std::size_t expected) : source_(source), piece_(piece) {
    result_.reserve(expected);
    std::memcpy(paddedPiece_, piece.data(), std::min(piece.size(), kPieceStep));
  }

  char* begin() { return buffer_; }

  // The source bytes from..to, then the piece; gives the new write position.
  char* runAndPiece(char* out, std::size_t from, std::size_t to) {
    const std::size_t count = to - from;
    // The fixed-size copies write past what they keep, but stay inside the buffer, and read
    // past the run, but not past the source.
    const bool roomy = static_cast<std::size_t>(buffer_ + kBuffer - out) >= kRunStep + kPieceStep;
    if (roomy && count <= kRunStep && source_.size() - from >= kRunStep) {
      std::memcpy(out, source_.data() + from, kRunStep);
      out += count;
    } else {
      out = put(out, source_.substr(from, count));
    }
    if (piece_.size() <= kPieceStep &&
        static_cast<std::size_t>(buffer_ + kBuffer - out) >= kPieceStep) {
      std::memcpy(out, paddedPiece_, kPieceStep);
      return out + piece_.size();
    }
    return put(out, piece_);
  }

  // The source bytes from..to; gives the new write position.
  char* run(char* out, std::size_t from, std::size_t to) {
    return put(out, source_.substr(from, to - from));
  }

  std::string finish(char* out) {
    flush(out);
    return std::move(result_);
  }

 private:
  char* put(char* out, View bytes) {
    if (bytes.size() > static_cast<std::size_t>(buffer_ + kBuffer - out)) {
      out = flush(out);
      if (bytes.size() > kBuffer / 2) {
        result_.append(bytes);
        return out;
      }
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
  }

  char* flush(char* out) {
    result_.append(buffer_, static_cast<std::size_t>(out - buffer_));
    return buffer_;
  }

  View source_;
  View piece_;
  std::string result_;
  char buffer_[kBuffer];
  char paddedPiece_[kPieceStep] = {};
};

bool isSpaceAt(View text, std::size_t at) {
  const unsigned char byte = byteAt(text, at);
  if (byte == 0x20) return true;
  return byte == 0xA1 && at + 1 < text.size() && byteAt(text, at + 1) == 0xA1;
}

int clampLength(std::size_t size) { return static_cast<int>(size); }

}  // namespace

Text left(const Text& text, int n) {
  if (n <= 0) return {};
  return Text(text.view().substr(0, static_cast<std::size_t>(n)));
}

Text right(const Text& text, int n) {
  if (n <= 0) return {};
  const View view = text.view();
  const std::size_t count = std::min(view.size(), static_cast<std::size_t>(n));
  return Text(view.substr(view.size() - count));
}

Text mid(const Text& text, int start, int n) {
  if (start < 1 || start > text.length() || n <= 0) return {};
  return Text(text.view().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

int find(const Text& text, const Text& sought, CaseMode mode) {
  return find(text, sought, 1, mode);
}

int find(const Text& text, const Text& sought, int start, CaseMode mode) {
  const View view = text.view();
  const std::size_t begin = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  if (begin >= view.size()) return -1;
  if (sought.isEmpty()) return 1;
  std::size_t found = kNone;
  forEachMatch(view, sought.view(), mode, begin, [&](std::size_t at) {
    found = at;
    return kNone;
  });
  return found == kNone ? -1 : clampLength(found + 1);
}

int findLast(const Text& text, const Text& sought, CaseMode mode) {
  return findLast(text, sought, text.length() + 1, mode);
}

int findLast(const Text& text, const Text& sought, int start, CaseMode mode) {
  if (start <= 1) return -1;
  const View region = text.view().substr(0, static_cast<std::size_t>(start - 1));
  if (region.empty()) return -1;
  if (sought.isEmpty()) return 1;
  // Matches may overlap: the scan goes on one character after each.
  std::size_t last = kNone;
  forEachMatch(region, sought.view(), mode, 0, [&](std::size_t at) {
    last = at;
    return stepFrom(region, at);
  });
  return last == kNone ? -1 : clampLength(last + 1);
}

Text replace(const Text& text, const Text& sought, const Text& replacement, CaseMode mode) {
  if (text.isEmpty() || sought.isEmpty()) return text;
  const View view = text.view();
  const View needle = sought.view();
  // Room for some growth; beyond it the result grows as strings do.
  const std::size_t expected =
      view.size() + (replacement.length() > sought.length() ? view.size() / 8 : 0);
  Assembler result(view, replacement.view(), expected);
  char* out = result.begin();
  std::size_t copied = 0;
  forEachMatch(view, needle, mode, 0, [&](std::size_t at) {
    out = result.runAndPiece(out, copied, at);
    copied = at + needle.size();
    return copied;
  });
  out = result.run(out, copied, view.size());
  return detail::TextPieces::adopt(result.finish(out));
}

Text replace(const Text& text, const Text& sought, CaseMode mode) {
  return replace(text, sought, Text(), mode);
}

TextArray split(const Text& text, const Text& separator) {
  TextArray items;
  if (text.isEmpty()) return items;
  if (separator.isEmpty()) {
    items.append(text);
    return items;
  }
  const View view = text.view();
  const View needle = separator.view();
  const Text::Unscanned key = detail::TextPieces::key();
  // Counting first costs a scan, far less than moving every element as the array grows.
  int separators = 0;
  forEachMatch(view, needle, CaseMode::Exact, 0, [&](std::size_t at) {
    ++separators;
    return at + needle.size();
  });
  items.reserve(separators + 1);
  std::size_t segment = 0;
  forEachMatch(view, needle, CaseMode::Exact, 0, [&](std::size_t at) {
    items.append(view.substr(segment, at - segment), key);
    segment = at + needle.size();
    return segment;
  });
  if (segment < view.size()) items.append(view.substr(segment), key);
  return items;
}

Text trim(const Text& text) {
  const View view = text.view();
  std::size_t begin = 0;
  while (begin < view.size() && isSpaceAt(view, begin))
    begin += byteAt(view, begin) == 0x20 ? 1 : 2;
  std::size_t end = view.size();
  std::size_t runStart = kNone;
  for (std::size_t at = begin; at < view.size();) {
    if (isLead(byteAt(view, at)) && at + 1 >= view.size()) {
      // An incomplete last character goes, and the spaces before it stay.
      end = at;
      runStart = kNone;
      break;
    }
    const bool space = isSpaceAt(view, at);
    if (!space) {
      runStart = kNone;
    } else if (runStart == kNone) {
      runStart = at;
    }
    at += isLead(byteAt(view, at)) ? 2 : 1;
  }
  if (runStart != kNone) end = runStart;
  return Text(view.substr(begin, end - begin));
}

Text removeSpaces(const Text& text) {
  const View view = text.view();
  std::string result;
  result.reserve(view.size());
  for (std::size_t at = 0; at < view.size();) {
    if (isLead(byteAt(view, at))) {
      if (at + 1 >= view.size()) break;
      if (!isSpaceAt(view, at)) result.append(view.substr(at, 2));
      at += 2;
    } else {
      if (byteAt(view, at) != 0x20) result.push_back(view[at]);
      ++at;
    }
  }
  return Text(std::move(result));
}

Text toLower(const Text& text) {
  std::string result(text.view());
  for (std::size_t at = 0; at < result.size();) {
    const auto byte = static_cast<unsigned char>(result[at]);
    if (isLead(byte)) {
      at += 2;
    } else {
      result[at] = static_cast<char>(foldCase(byte));
      ++at;
    }
  }
  return Text(std::move(result));
}

Text foldFullWidth(const Text& text) {
  const View view = text.view();
  std::string result;
  result.reserve(view.size());
  for (std::size_t at = 0; at < view.size();) {
    const unsigned char byte = byteAt(view, at);
    if (!isLead(byte)) {
      result.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    if (at + 1 >= view.size()) break;
    const unsigned char second = byteAt(view, at + 1);
    char folded = 0;
    if (byte == 0xA1 && second == 0xA1) {
      folded = 0x20;
    } else if (byte == 0xA1 && second == 0xAB) {
      folded = 0x7E;
    } else if (byte == 0xA1 && (second == 0xEE || second == 0xEF)) {
      folded = 0x2A;
    } else if (byte == 0xA3 && second >= 0xA1 && second <= 0xFE) {
      folded = static_cast<char>(second - 0x80);
    }
    if (folded != 0) {
      result.push_back(folded);
    } else {
      result.append(view.substr(at, 2));
    }
    at += 2;
  }
  return Text(std::move(result));
}

namespace {

using ascii::isDigit;
bool isBlank(char c) { return ascii::isWhitespace(c); }

std::size_t skipBlanks(View view) {
  std::size_t at = 0;
  while (at < view.size() && isBlank(view[at])) ++at;
  return at;
}

std::size_t digitsFrom(View view, std::size_t at) {
  while (at < view.size() && isDigit(view[at])) ++at;
  return at;
}

// Reads in the C locale whatever locale the program has set: the decimal point is ".".
double readDecimal(const std::string& number) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

double toNumber(const Text& text) {
  const Text folded = foldFullWidth(text);
  const View view = folded.view();
  std::size_t at = skipBlanks(view);
  const std::size_t begin = at;
  if (at < view.size() && (view[at] == '+' || view[at] == '-')) ++at;
  const std::size_t intEnd = digitsFrom(view, at);
  bool hasDigits = intEnd > at;
  at = intEnd;
  std::size_t end = at;
  if (at < view.size() && view[at] == '.') {
    const std::size_t fractionEnd = digitsFrom(view, at + 1);
    if (hasDigits || fractionEnd > at + 1) {
      hasDigits = true;
      end = fractionEnd;
    }
  }
  if (!hasDigits) return 0;
  std::string number(view.substr(begin, end - begin));
  at = end;
  if (at < view.size() &&
      (view[at] == 'e' || view[at] == 'E' || view[at] == 'd' || view[at] == 'D')) {
    std::size_t exponent = at + 1;
    if (exponent < view.size() && (view[exponent] == '+' || view[exponent] == '-')) ++exponent;
    const std::size_t exponentEnd = digitsFrom(view, exponent);
    if (exponentEnd > exponent) {
      number.push_back('e');
      number.append(view.substr(at + 1, exponentEnd - (at + 1)));
    }
  }
  return readDecimal(number);
}

int toInteger(const Text& text) {
  const Text folded = foldFullWidth(text);
  const View view = folded.view();
  std::size_t at = skipBlanks(view);
  bool negative = false;
  if (at < view.size() && (view[at] == '+' || view[at] == '-')) {
    negative = view[at] == '-';
    ++at;
  }
  std::uint32_t value = 0;
  for (; at < view.size() && isDigit(view[at]); ++at) {
    value = value * 10U + static_cast<std::uint32_t>(view[at] - '0');
  }
  if (negative) value = 0U - value;
  return static_cast<int>(value);
}

Text toText(int value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Text(View(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Text toText(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  std::string written(buffer, result.ptr);
  // Three exponent digits at least, as the platform's C library writes them.
  const auto e = written.find('e');
  if (e != std::string::npos) {
    const std::size_t digits = written.size() - (e + 2);
    if (digits < 3) written.insert(e + 2, 3 - digits, '0');
  }
  return Text(std::move(written));
}

Text toText(const Bytes& bytes) { return Text(bytes.view()); }

Bytes toBytes(const Text& text) { return Bytes(text.view()); }

Text charText(int code) {
  const char byte = static_cast<char>(code & 0xFF);
  return Text(View(&byte, 1));
}

Text spaces(int n) {
  if (n <= 0) return {};
  return Text(std::string(static_cast<std::size_t>(n), ' '));
}

Bytes zeroBytes(int n) {
  if (n <= 0) return {};
  return Bytes(std::string(static_cast<std::size_t>(n), '\0'));
}

Bytes bytesLeft(const Bytes& bytes, int n) {
  if (n <= 0) return {};
  return Bytes(bytes.view().substr(0, static_cast<std::size_t>(n)));
}

namespace detail {

Text joinViews(const std::string_view* parts, int count) {
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].size();
  std::string result;
  result.reserve(total);
  for (int i = 0; i < count; ++i) result.append(parts[i]);
  return Text(std::move(result));
}

Bytes joinBytes(const std::string_view* parts, int count) {
  Bytes result;
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].size();
  result.reserve(total);
  for (int i = 0; i < count; ++i) result.append(parts[i].data(), parts[i].size());
  return result;
}

}  // namespace detail

}  // namespace idq
