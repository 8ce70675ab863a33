/*
 * Reads and writes the two settings values as the text of one INI section. parseServiceSection
 * walks the text once, cutting a line off the front of the view at each step and remembering
 * whether the last header named the section. serviceSectionText writes the same form, and both
 * sides share readsAsQuoted, so the quotes added on writing are exactly those taken off on
 * reading.
 */
#include "app/settings/SettingsText.h"

#include "text/Ascii.h"

namespace idq {
namespace {

constexpr std::string_view kSection = "service";
constexpr std::string_view kAppCodeKey = "appCode";
constexpr std::string_view kBaseAddressKey = "baseAddress";

// A value in double quotes stands for what is between them, as common INI readers take it.
bool readsAsQuoted(std::string_view value) {
  // A lone quote mark is a value of its own; the size test keeps it from being taken as both ends.
  return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

std::string_view unquoted(std::string_view value) {
  return readsAsQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

// What the reader turns back into `value`: quoted where the reader would take its own quotes
// off.
std::string quotedForReading(std::string_view value) {
  // The value "a" with its own quotes is written as ""a"" and loses only the outer pair on
  // reading.
  return readsAsQuoted(value) ? '"' + std::string(value) + '"' : std::string(value);
}

}  // namespace

ServiceValues parseServiceSection(std::string_view content) {
  ServiceValues values;
  bool inSection = false;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  while (!content.empty()) {
    const auto end = content.find_first_of("\r\n");
    std::string_view line = ascii::trimSpaceAndTab(content.substr(0, end));
    if (end == std::string_view::npos) {
      content = {};
    } else {
      const bool crlf = content[end] == '\r' && content.substr(end + 1, 1) == "\n";
      content.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // A header without a closing bracket ends the section too, and text after the bracket is
      // ignored.
      inSection = close != std::string_view::npos &&
                  ascii::trimSpaceAndTab(line.substr(1, close - 1)) == kSection;
      continue;
    }
    // Only the first equals sign splits the line, so a value may hold more of them.
    const auto equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string_view key = ascii::trimSpaceAndTab(line.substr(0, equals));
    const std::string value(unquoted(ascii::trimSpaceAndTab(line.substr(equals + 1))));
    if (key == kAppCodeKey) values.appCode = value;
    if (key == kBaseAddressKey) values.baseAddress = value;
  }
  return values;
}

std::string serviceSectionText(std::string_view appCode, std::string_view baseAddress) {
  std::string text = "[";
  text.append(kSection).append("]\n");
  text.append(kAppCodeKey).append(" = ").append(quotedForReading(appCode)).append("\n");
  text.append(kBaseAddressKey).append(" = ").append(quotedForReading(baseAddress)).append("\n");
  return text;
}

bool looksLikeUtf16(std::string_view content) {
  if (content.substr(0, 2) == "\xFF\xFE" || content.substr(0, 2) == "\xFE\xFF") return true;
  return content.find('\0') != std::string_view::npos;
}

}  // namespace idq
