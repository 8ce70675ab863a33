#include "text/TextOps.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "text/Ascii.h"
#include "text/DoubleByte.h"
#include "text/Fatal.h"
#include "text/TextScan.h"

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

using textScan::byteAt;
using textScan::countMatches;
using textScan::foldCase;
using textScan::forEachMatch;
using textScan::forEachMatchBatch;
using textScan::isLead;
using textScan::kNone;
using textScan::View;

// The scan position after the character at `at`, or kNone where a lead byte is the last byte
// (the scan ends there).
std::size_t stepFrom(View text, std::size_t at) {
  if (!isLead(byteAt(text, at))) return at + 1;
  return at + 1 < text.size() ? at + 2 : kNone;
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
