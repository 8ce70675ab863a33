#include "text/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "text/DoubleByte.h"

namespace idq {
namespace {

using View = std::string_view;

// How a source encoding is stepped over where the converter stops at a sequence it cannot
// take: the replacement stands for one whole character, or one whole bad sequence.
enum class SourceForm { SingleByte, Gbk, Utf8, Utf16 };

unsigned char byteAt(View bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A UTF-8 lead byte's sequence length; 1 for a byte that cannot lead.
std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 1;
}

// A surrogate written as its own three-byte sequence, as the script engine stores characters
// beyond the first plane that came from escapes.
bool isEncodedSurrogate(View rest, unsigned char first, unsigned char last) {
  return rest.size() >= 3 && byteAt(rest, 0) == 0xED && byteAt(rest, 1) >= first &&
         byteAt(rest, 1) <= last && isContinuation(byteAt(rest, 2));
}

std::size_t badSequenceLength(View rest, SourceForm form) {
  switch (form) {
    case SourceForm::SingleByte:
      return 1;
    case SourceForm::Gbk:
      return static_cast<std::size_t>(doubleByte::gbkCharacterLength(rest, 0));
    case SourceForm::Utf8: {
      if (isEncodedSurrogate(rest, 0xA0, 0xAF) && isEncodedSurrogate(rest.substr(3), 0xB0, 0xBF))
        return 6;
      const std::size_t expected = utf8SequenceLength(byteAt(rest, 0));
      std::size_t length = 1;
      while (length < expected && length < rest.size() && isContinuation(byteAt(rest, length)))
        ++length;
      return length;
    }
    case SourceForm::Utf16: {
      if (rest.size() < 2) return rest.size();
      const unsigned unit = byteAt(rest, 0) | (byteAt(rest, 1) << 8);
      if (unit >= 0xD800 && unit <= 0xDBFF && rest.size() >= 4) {
        const unsigned next = byteAt(rest, 2) | (byteAt(rest, 3) << 8);
        if (next >= 0xDC00 && next <= 0xDFFF) return 4;
      }
      return 2;
    }
  }
  return 1;
}

// The one owner of iconv descriptors.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (isOpen()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  [[nodiscard]] bool isOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  [[nodiscard]] iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

struct CachedHandle {
  std::string to;
  std::string from;
  std::unique_ptr<IconvHandle> handle;
};

// Opening a descriptor costs far more than a short conversion, and the engine boundary
// converts every script, so each thread keeps the few it has used.
iconv_t handleFor(const char* to, const char* from) {
  thread_local std::vector<CachedHandle> cache;
  for (const CachedHandle& entry : cache) {
    if (entry.to == to && entry.from == from) {
      iconv(entry.handle->get(), nullptr, nullptr, nullptr, nullptr);
      return entry.handle->get();
    }
  }
  auto handle = std::make_unique<IconvHandle>(to, from);
  if (!handle->isOpen()) return reinterpret_cast<iconv_t>(-1);
  const iconv_t raw = handle->get();
  cache.push_back({to, from, std::move(handle)});
  return raw;
}

// Converts the whole input, growing the output whenever it is full and writing the
// replacement for each sequence the converter stops at. Nothing when the pair cannot be
// converted at all.
std::optional<std::string> convert(const char* to, const char* from, View input, SourceForm form,
                                   View replacement) {
  const iconv_t handle = handleFor(to, from);
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

  std::string output(input.size() * 2 + 16, '\0');
  std::size_t written = 0;
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();

  const auto grow = [&output] { output.resize(output.size() * 2); };
  // The last round, with no input, flushes the converter's state.
  for (bool done = false; !done;) {
    done = inLeft == 0;
    char* out = output.data() + written;
    std::size_t outLeft = output.size() - written;
    const std::size_t result = done ? iconv(handle, nullptr, nullptr, &out, &outLeft)
                                    : iconv(handle, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    written = output.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) continue;
    done = false;
    if (error == E2BIG) {
      grow();
    } else if ((error == EILSEQ || error == EINVAL) && inLeft > 0) {
      while (output.size() - written < replacement.size()) grow();
      std::memcpy(output.data() + written, replacement.data(), replacement.size());
      written += replacement.size();
      const std::size_t skip = badSequenceLength(View(in, inLeft), form);
      in += skip;
      inLeft -= skip;
      iconv(handle, nullptr, nullptr, nullptr, nullptr);
    } else {
      return std::nullopt;
    }
  }
  output.resize(written);
  return output;
}

bool isAscii(View bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct CodePageName {
  const char* charset;
  SourceForm form;
};

std::optional<CodePageName> charsetOf(int codePage) {
  switch (codePage) {
    case kSystemCodePage:
    case kGbkCodePage:
      return CodePageName{"CP936", SourceForm::Gbk};
    case kUtf8CodePage:
      return CodePageName{"UTF-8", SourceForm::Utf8};
    case 1252:
      return CodePageName{"CP1252", SourceForm::SingleByte};
    case 20127:
      return CodePageName{"ASCII", SourceForm::SingleByte};
    case 28591:
      return CodePageName{"ISO-8859-1", SourceForm::SingleByte};
    default:
      return std::nullopt;
  }
}

constexpr char kUtf16[] = "UTF-16LE";
constexpr View kUtf16Replacement("\xFD\xFF", 2);
constexpr View kUtf8Replacement("\xEF\xBF\xBD", 3);
constexpr View kQuestionMark("?", 1);

}  // namespace

Bytes TextToUtf16(const Text& text, int codePage) {
  const auto source = charsetOf(codePage);
  if (!source) return {};
  auto units = convert(kUtf16, source->charset, text.view(), source->form, kUtf16Replacement);
  if (!units) return {};
  units->append(2, '\0');
  return Bytes(std::move(*units));
}

Text Utf16ToText(const Bytes& utf16, int codePage) {
  const auto target = charsetOf(codePage);
  if (!target) return {};
  View units = utf16.view();
  units = units.substr(0, units.size() & ~std::size_t{1});
  for (std::size_t at = 0; at < units.size(); at += 2) {
    if (units[at] == '\0' && units[at + 1] == '\0') {
      units = units.substr(0, at);
      break;
    }
  }
  auto text = convert(target->charset, kUtf16, units, SourceForm::Utf16, kQuestionMark);
  return text ? Text(std::move(*text)) : Text();
}

std::string gbkToUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);
  auto utf8 = convert("UTF-8", "CP936", gbk, SourceForm::Gbk, kUtf8Replacement);
  return utf8 ? std::move(*utf8) : std::string();
}

Text utf8ToGbk(std::string_view utf8) {
  if (isAscii(utf8)) return Text(utf8);
  auto gbk = convert("CP936", "UTF-8", utf8, SourceForm::Utf8, kQuestionMark);
  return gbk ? Text(std::move(*gbk)) : Text();
}

}  // namespace idq
