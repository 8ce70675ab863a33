#include "app/lookup/LookupOutput.h"

#include <cstdio>

#include "text/CodePage.h"

namespace idq {
namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Valid UTF-8, whatever the bytes: the conversion turns invalid sequences into U+FFFD.
std::string validUtf8(std::string_view bytes) {
  return Utf16ToText(TextToUtf16(Text(bytes), kUtf8CodePage), kUtf8CodePage).bytes();
}

std::string fieldName(const Text& path) {
  const auto dot = path.view().find('.');
  return std::string(dot == std::string_view::npos ? path.view() : path.view().substr(dot + 1));
}

}  // namespace

std::string resultBlock(const Text& labelText) {
  const std::string utf8 = gbkToUtf8(labelText.view());
  std::string block;
  block.reserve(utf8.size() + 1);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    if (c == '\n' && block.empty()) continue;
    block.push_back(isControl(c) && c != '\n' && c != '\t' ? '?' : static_cast<char>(c));
  }
  if (block.empty() || block.back() != '\n') block.push_back('\n');
  return block;
}

std::string jsonString(std::string_view utf8) {
  const std::string valid = validUtf8(utf8);
  std::string literal = "\"";
  for (const char character : valid) {
    const auto c = static_cast<unsigned char>(character);
    switch (c) {
      case '"':
        literal += "\\\"";
        break;
      case '\\':
        literal += "\\\\";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\r':
        literal += "\\r";
        break;
      case '\t':
        literal += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          literal += escaped;
        } else {
          literal.push_back(character);
        }
    }
  }
  literal += "\"";
  return literal;
}

std::string resultJson(std::string_view typed, const std::vector<FieldRead>& reads,
                       std::string_view failure) {
  std::string line = "{\"number\":" + jsonString(typed);
  line += reads.empty() ? ",\"shown\":false" : ",\"shown\":true";
  if (!failure.empty()) line += ",\"failed\":" + jsonString(failure);
  for (const FieldRead& read : reads) {
    line += "," + jsonString(fieldName(read.path)) + ":" + jsonString(gbkToUtf8(read.value.view()));
  }
  line += "}\n";
  return line;
}

}  // namespace idq
