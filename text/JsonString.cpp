/*
 * Builds the literal in one pass, a whole character at a time, and picks for each a replacement, a
 * short escape, a numeric escape or a plain copy.
 */
#include "text/JsonString.h"

#include "text/Utf8.h"

namespace idq {
namespace {

void appendEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[(code >> 4) & 15];
  out += kHex[code & 15];
}

}  // namespace

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  out.reserve(utf8.size() + 2);
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = utf8::characterLength(utf8, at);
    const auto byte = static_cast<unsigned char>(utf8[at]);
    // Advancing by a single byte keeps the loop moving and lets the next byte start a character of
    // its own.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      appendEscape(out, byte);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(utf8[at + 1]) < 0xA0) {
      // U+0080 to U+009F: C1 controls, which terminals take as CSI, OSC and the like.
      appendEscape(out, static_cast<unsigned char>(utf8[at + 1]));
    } else {
      out.append(utf8.substr(at, length));
    }
    at += length;
  }
  out += '"';
  return out;
}

}  // namespace idq
