#include "app/WindowText.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace idq {

QString toQString(const Text& text) {
  QStringDecoder decoder("GBK");
  if (!decoder.isValid()) return QString::fromLatin1(text.c_str());
  return decoder.decode(QByteArrayView(text.c_str(), text.length()));
}

Text fromQString(const QString& string) {
  QStringEncoder encoder("GBK");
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
