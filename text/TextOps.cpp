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

// Moves a scan on from `block` to the block after it; `leads` are the block's lead bytes. A
// lead in the block's last byte takes the next block's first byte with it, which `offset` then
// skips. False when the scan has reached `last`.
bool stepToNextBlock(View text, FirstByte first, std::size_t last, std::uint64_t leads,
                     Block& block, std::size_t& offset) {
  offset = static_cast<std::size_t>(leads >> 63);
  const std::size_t next = block.base + kBlock;
  if (next + offset > last) return false;
  block = {next, blockMasks(text, next, first.lower, first.upper)};
  if ((block.masks.first >> offset) == 0) {
    block = freshBlock(text, first, next + offset, last);
    offset = 0;
  }
  return true;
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
    if (!stepToNextBlock(text, first, last, leads, block, offset)) return;
  }
}

// True when the sought text is one whole character: an ASCII byte, or a lead byte and the
// byte after it. Its matches then never overlap and follow from bit masks alone.
bool isOneCharacter(View sought) {
  if (sought.size() == 1) return !isLead(byteAt(sought, 0));
  return sought.size() == 2 && isLead(byteAt(sought, 0));
}

// Calls onBlock(base, matches) for each 64-byte block from `base` that holds matches of a
// one-character sought text, left to right; bit i of `matches` is a match at base + i. The scan
// goes on after each match as it does after any character, so no match is compared one by one.
template <typename OnBlock>
void forEachCharacterBlock(View text, View sought, CaseMode mode, OnBlock onBlock) {
  if (sought.size() > text.size()) return;
  const std::size_t last = text.size() - sought.size();
  const bool pair = sought.size() == 2;
  const FirstByte first(sought.front(), mode);
  const FirstByte second(sought.back(), mode);
  Block block = freshBlock(text, first, 0, last);
  // 1 where the block's first byte is the second byte of a pair.
  std::size_t offset = 0;
  while (block.base != kNone) {
    const std::size_t base = block.base;
    const std::uint64_t scanned = kAllBits << offset;
    const std::uint64_t leads = leadsOf(block.masks.high & scanned);
    std::uint64_t matches = block.masks.first & scanned & ~(leads << 1);
    if (pair && matches != 0) {
      // A lead matches where the next byte is the second one, the block's last lead by the
      // first byte of the next block.
      std::uint64_t seconds = blockMasks(text, base, second.lower, second.upper).first >> 1;
      if (text.size() - base > kBlock) {
        const unsigned char after = byteAt(text, base + kBlock);
        if (after == second.lower || after == second.upper) seconds |= std::uint64_t{1} << 63;
      }
      matches &= seconds;
    }
    if (last - base < kBlock - 1) matches &= kAllBits >> (kBlock - 1 - (last - base));
    if (matches != 0) onBlock(base, matches);
    if (!stepToNextBlock(text, first, last, leads, block, offset)) return;
  }
}

// The number of set bits. std::popcount becomes a library call where the target has no
// instruction for it.
int bitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// How many matches a one-character sought text has.
std::size_t countCharacterMatches(View text, View sought, CaseMode mode) {
  std::size_t count = 0;
  forEachCharacterBlock(text, sought, mode, [&](std::size_t, std::uint64_t matches) {
    count += static_cast<std::size_t>(bitCount(matches));
  });
  return count;
}

constexpr std::size_t kBatch = 1024;

// Calls onMatches(positions, count) with the matches of a one-character sought text in
// batches, left to right. Gathering them first keeps the callers' loops free of the branches
// that walking the bits of each block would take.
template <typename OnMatches>
void forEachCharacterMatchBatch(View text, View sought, CaseMode mode, OnMatches onMatches) {
  // A block adds at most 64 positions, and the unrolled loop writes one beyond them.
  std::size_t positions[kBatch + kBlock + 8];
  std::size_t count = 0;
  forEachCharacterBlock(text, sought, mode, [&](std::size_t base, std::uint64_t matches) {
    std::size_t* out = positions + count;
    // Eight at a time: most blocks hold no more, so the loop seldom goes round twice. The
    // write position moves on only for a real match.
    while (matches != 0) {
      for (int i = 0; i < 8; ++i) {
        *out = base + static_cast<std::size_t>(std::countr_zero(matches));
        out += matches != 0 ? 1 : 0;
        matches &= matches - 1;
      }
    }
    count = static_cast<std::size_t>(out - positions);
    if (count >= kBatch) {
      onMatches(positions, count);
      count = 0;
    }
  });
  if (count != 0) onMatches(positions, count);
}

// Calls onMatches(positions, count) with the matches of `sought` in batches, left to right,
// the scan going on right after each match, as replace and split go on.
template <typename OnMatches>
void forEachMatchBatch(View text, View sought, CaseMode mode, OnMatches onMatches) {
  if (isOneCharacter(sought)) {
    forEachCharacterMatchBatch(text, sought, mode, onMatches);
    return;
  }
  std::size_t positions[kBatch];
  std::size_t count = 0;
  forEachMatch(text, sought, mode, 0, [&](std::size_t at) {
    positions[count++] = at;
    if (count == kBatch) {
      onMatches(positions, count);
      count = 0;
    }
    return at + sought.size();
  });
  if (count != 0) onMatches(positions, count);
}

// How many matches forEachMatchBatch gives.
std::size_t countMatches(View text, View sought, CaseMode mode) {
  if (isOneCharacter(sought)) return countCharacterMatches(text, sought, mode);
  std::size_t count = 0;
  forEachMatch(text, sought, mode, 0, [&](std::size_t at) {
    ++count;
    return at + sought.size();
  });
  return count;
}

// Writes a replacement over matches of the same length in a copy of a text. Up to 16 bytes go
// as two fixed-width stores that meet or overlap in the middle: nothing is read back from the
// copy, since a load of bytes just stored stalls.
class Overwriter {
 public:
  explicit Overwriter(View piece) : piece_(piece) {
    const std::size_t size = piece.size();
    width_ = size > 16 ? 0 : size >= 8 ? 8 : size >= 4 ? 4 : size >= 2 ? 2 : 1;
    if (width_ == 0) return;
    std::memcpy(head_, piece.data(), width_);
    std::memcpy(tail_, piece.data() + size - width_, width_);
  }

  void over(char* to) const {
    char* const tail = to + piece_.size() - width_;
    switch (width_) {
      case 8:
        std::memcpy(to, head_, 8);
        std::memcpy(tail, tail_, 8);
        break;
      case 4:
        std::memcpy(to, head_, 4);
        std::memcpy(tail, tail_, 4);
        break;
      case 2:
        std::memcpy(to, head_, 2);
        std::memcpy(tail, tail_, 2);
        break;
      case 1:
        *to = head_[0];
        break;
      default:
        std::memcpy(to, piece_.data(), piece_.size());
    }
  }

 private:
  View piece_;
  std::size_t width_;
  char head_[8] = {};
  char tail_[8] = {};
};

// Builds a text from a source text with a piece in place of each match. Runs and pieces go
// into a local buffer by fixed-size copies, so that short ones cost no length-dependent
// branches, and the buffer goes into the result in large appends.
class Assembler {
 public:
  static constexpr std::size_t kRunStep = 128;
  static constexpr std::size_t kPieceStep = 16;
  static constexpr std::size_t kBuffer = 8192;

  Assembler(View source, View piece, std::size_t soughtSize, std::size_t expected)
      : source_(source), piece_(piece), soughtSize_(soughtSize) {
    result_.reserve(expected);
    std::memcpy(paddedPiece_, piece.data(), std::min(piece.size(), kPieceStep));
  }

  // The run of the source before each match at `positions`, then the piece.
  void matches(const std::size_t* positions, std::size_t count) {
    // Locals, since every store into the buffer might otherwise change the members.
    char* out = out_;
    std::size_t copied = copied_;
    const char* const source = source_.data();
    const std::size_t size = source_.size();
    const std::size_t pieceSize = piece_.size();
    char piece[kPieceStep];
    std::memcpy(piece, paddedPiece_, kPieceStep);
    // The fixed-size copies write past what they keep, but stay inside the buffer, and read
    // past the run, but not past the source.
    const char* const roomy = buffer_ + kBuffer - (kRunStep + kPieceStep);
    const bool shortPiece = pieceSize <= kPieceStep;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = positions[i];
      const std::size_t run = at - copied;
      if (out <= roomy && run <= kRunStep && size - copied >= kRunStep && shortPiece) {
        // Most runs take one step; a longer one takes more.
        std::size_t step = 0;
        do {
          std::memcpy(out + step, source + copied + step, kRunStep / 4);
          step += kRunStep / 4;
        } while (step < run);
        out += run;
        std::memcpy(out, piece, kPieceStep);
        out += pieceSize;
      } else {
        out = put(out, source_.substr(copied, run));
        out = put(out, piece_);
      }
      copied = at + soughtSize_;
    }
    out_ = out;
    copied_ = copied;
  }

  // The rest of the source after the last match; gives the result.
  std::string finish() {
    flush(put(out_, source_.substr(copied_)));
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
  std::size_t soughtSize_;
  std::size_t copied_ = 0;
  std::string result_;
  char buffer_[kBuffer];
  char* out_ = buffer_;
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
  const View piece = replacement.view();
  if (piece.size() == needle.size()) {
    // The text keeps its length: each match is overwritten in a copy of it. The copy is made a
    // batch at a time, so that the bytes overwritten are still in the cache.
    std::string result;
    result.reserve(view.size());
    const Overwriter overwriter(piece);
    std::size_t copied = 0;
    forEachMatchBatch(view, needle, mode, [&](const std::size_t* positions, std::size_t count) {
      const std::size_t end = positions[count - 1] + needle.size();
      result.append(view.substr(copied, end - copied));
      copied = end;
      char* const copy = result.data();
      for (std::size_t i = 0; i < count; ++i) overwriter.over(copy + positions[i]);
    });
    result.append(view.substr(copied));
    return detail::TextPieces::adopt(std::move(result));
  }
  // Room for some growth; beyond it the result grows as strings do.
  const std::size_t expected = view.size() + (piece.size() > needle.size() ? view.size() / 8 : 0);
  Assembler result(view, piece, needle.size(), expected);
  forEachMatchBatch(view, needle, mode, [&](const std::size_t* positions, std::size_t count) {
    result.matches(positions, count);
  });
  return detail::TextPieces::adopt(result.finish());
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
  // Counting first costs a scan, far less than moving every element as the array grows.
  items.reserve(clampLength(countMatches(view, needle, CaseMode::Exact) + 1));
  const Text::Unscanned key = detail::TextPieces::key();
  std::size_t segment = 0;
  forEachMatchBatch(view, needle, CaseMode::Exact,
                    [&](const std::size_t* positions, std::size_t count) {
                      for (std::size_t i = 0; i < count; ++i) {
                        items.append(view.substr(segment, positions[i] - segment), key);
                        segment = positions[i] + needle.size();
                      }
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
