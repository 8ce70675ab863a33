#pragma once

// The scan behind find, replace and split: GBK text classified 64 bytes at a time into bit
// masks of lead-range bytes and of bytes equal to the sought text's first byte (SSE2 where the
// target has it), so that only candidate bytes are compared and a match never begins at a
// second byte. Kept inline: the callbacks are small and called per match.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/Ascii.h"
#include "text/DoubleByte.h"
#include "text/TextOps.h"

namespace idq::textScan {

using View = std::string_view;
constexpr std::size_t kNone = View::npos;

inline bool isLead(unsigned char byte) { return doubleByte::leadsPair(byte); }
inline unsigned char byteAt(View text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

inline unsigned char foldCase(unsigned char byte) {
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
inline std::size_t highRunBefore(View text, std::size_t from, std::size_t at) {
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
inline std::uint64_t leadsOf(std::uint64_t high) {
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
inline Block freshBlock(View text, FirstByte first, std::size_t start, std::size_t last) {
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
inline bool stepToNextBlock(View text, FirstByte first, std::size_t last, std::uint64_t leads,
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
inline bool endsWhole(View bytes) {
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
inline bool isOneCharacter(View sought) {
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
inline int bitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// How many matches a one-character sought text has.
inline std::size_t countCharacterMatches(View text, View sought, CaseMode mode) {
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
inline std::size_t countMatches(View text, View sought, CaseMode mode) {
  if (isOneCharacter(sought)) return countCharacterMatches(text, sought, mode);
  std::size_t count = 0;
  forEachMatch(text, sought, mode, 0, [&](std::size_t at) {
    ++count;
    return at + sought.size();
  });
  return count;
}

}  // namespace idq::textScan
