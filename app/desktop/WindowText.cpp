/*
 * Converts between the program's GBK text and Qt strings by way of little-endian UTF-16 bytes, and
 * turns CR LF into LF for drawing.
 */
#include "app/desktop/WindowText.h"

#include <QString>
#include <string>

#include "text/CodePage.h"

namespace idq {

QString toQString(const Text& text) {
  // Little-endian units ending in one zero unit; the text layer's rules for bad bytes apply.
  const Bytes utf16 = TextToUtf16(text, kGbkCodePage);
  const std::string_view units = utf16.view();
  QString string;
  string.reserve(static_cast<qsizetype>(units.size() / 2));
  // The bound leaves out the closing zero unit: for "A" the bytes 41 00 00 00 give one pass at 0,
  // and at 2 the test 4 < 4 fails.
  for (std::size_t at = 0; at + 2 < units.size(); at += 2) {
    string += QChar(static_cast<char16_t>(static_cast<unsigned char>(units[at]) |
                                          static_cast<unsigned char>(units[at + 1]) << 8));
  }
  return string;
}

Text fromQString(const QString& string) {
  std::string units;
  units.reserve(static_cast<std::size_t>(string.size()) * 2);
  for (const QChar unit : string) {
    // Low byte first: U+4E2D goes in as 2D 4E.
    units += static_cast<char>(unit.unicode() & 0xFF);
    units += static_cast<char>(unit.unicode() >> 8);
  }
  return Utf16ToText(Bytes(std::move(units)), kGbkCodePage);
}

QString displayLines(const QString& string) {
  QString lines = string;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines;
}

}  // namespace idq
