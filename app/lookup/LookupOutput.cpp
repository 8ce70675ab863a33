#include "app/lookup/LookupOutput.h"

#include <algorithm>
#include <cstdio>

#include "app/query/CardNumber.h"
#include "text/CodePage.h"
#include "text/JsonString.h"
#include "text/Utf8.h"

namespace idq {
namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string fieldName(const Text& path) {
  const auto dot = path.view().find('.');
  return std::string(dot == std::string_view::npos ? path.view() : path.view().substr(dot + 1));
}

std::string jsonHead(const JsonNumber& number) {
  std::string head = "{\"number\":" + jsonString(number.typed);
  if (number.line > 0) head += ",\"line\":" + std::to_string(number.line);
  if (number.row > 0) head += ",\"row\":" + std::to_string(number.row);
  if (number.repeat) head += ",\"repeat\":true";
  if (!number.note.empty()) head += ",\"note\":" + jsonString(number.note);
  return head;
}

void appendHex(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string visibleText(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (isControl(c)) {
      appendHex(shown, c);
    } else if (c < 0x80) {
      shown.push_back(static_cast<char>(c));
    } else {
      // A whole UTF-8 character, unless it is a C1 control (U+0080 to U+009F, C2 80 to C2 9F).
      const std::size_t length = utf8::characterLength(bytes, at);
      const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0;
      if (length == 0 || c1) {
        appendHex(shown, c);
      } else {
        shown.append(bytes.substr(at, length));
        at += length;
        continue;
      }
    }
    ++at;
  }
  return shown;
}

std::string errorLine(std::string_view message) {
  return "idcard-lookup: " + visibleText(message) + "\n";
}

Text visibleValue(const Text& value) {
  const std::string_view bytes = value.view();
  // GBK's second bytes are 0x40 and up, so a control byte is always a character of its own.
  const bool plain = std::none_of(bytes.begin(), bytes.end(),
                                  [](char c) { return isControl(static_cast<unsigned char>(c)); });
  return plain ? value : utf8ToGbk(visibleText(gbkToUtf8(bytes)));
}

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

std::string resultJson(const JsonNumber& number, const std::vector<FieldRead>& reads,
                       std::string_view failure, std::string_view message) {
  std::string line = jsonHead(number);
  line += reads.empty() ? ",\"shown\":false" : ",\"shown\":true";
  if (!failure.empty()) line += ",\"failed\":" + jsonString(failure);
  if (!message.empty()) line += ",\"message\":" + jsonString(message);
  for (const FieldRead& read : reads) {
    line += "," + jsonString(fieldName(read.path)) + ":" + jsonString(gbkToUtf8(read.value.view()));
  }
  line += "}\n";
  return line;
}

std::string checkJson(const JsonNumber& number, const NumberCheck& check, std::string_view reason,
                      std::string_view message) {
  std::string line = jsonHead(number) + ",\"valid\":" + (check.valid ? "true" : "false");
  if (!reason.empty()) {
    return line + ",\"refused\":" + jsonString(reason) + ",\"message\":" + jsonString(message) +
           "}\n";
  }
  line += ",\"digits\":" + std::to_string(check.digits);
  line += ",\"checkCharacter\":" + jsonString(std::string(1, check.checkCharacter));
  if (check.digits == 18)
    line += std::string(",\"checkRight\":") + (check.checkRight ? "true" : "false");
  if (!check.eighteenDigits.empty())
    line += ",\"eighteenDigits\":" + jsonString(check.eighteenDigits);
  line += ",\"birthday\":" +
          (check.birthday.empty() ? std::string("null") : jsonString(check.birthday));
  line += std::string(",\"sex\":") + (check.sex == Sex::Male ? "\"male\"" : "\"female\"");
  return line + "}\n";
}

std::string refusedJson(const JsonNumber& number, std::string_view reason,
                        std::string_view message) {
  return jsonHead(number) + ",\"shown\":false,\"refused\":" + jsonString(reason) +
         ",\"message\":" + jsonString(message) + "}\n";
}

}  // namespace idq
