#include "app/WindowText.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include "text/DoubleByte.h"

namespace idq {

namespace {

// True when the last byte leads a double-byte character that has no second byte.
bool endsIncomplete(const Text& text) {
  int offset = 0;
  while (offset < text.length()) {
    if (!doubleByte::leadsPair(text.byteAt(offset))) {
      ++offset;
    } else if (offset + 1 == text.length()) {
      return true;
    } else {
      offset += 2;
    }
  }
  return false;
}

}  // namespace

QString toQString(const Text& text) {
  QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) return QString::fromLatin1(text.c_str());
  // The decoder keeps an incomplete last character back instead of replacing it.
  const bool incomplete = endsIncomplete(text);
  QString string =
      decoder.decode(QByteArrayView(text.c_str(), text.length() - (incomplete ? 1 : 0)));
  if (incomplete) string += QChar(QChar::ReplacementCharacter);
  return string;
}

Text fromQString(const QString& string) {
  QStringEncoder encoder("GBK", QStringEncoder::Flag::Stateless);
  if (!encoder.isValid()) return Text(string.toLatin1().toStdString());
  const QByteArray bytes = encoder.encode(string);
  return Text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString displayLines(const QString& string) {
  QString lines = string;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines;
}

}  // namespace idq
