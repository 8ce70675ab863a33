#include "app/desktop/ResultLabel.h"

#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/desktop/WindowText.h"

namespace idq {
namespace {

struct Rgb {
  int red;
  int green;
  int blue;
};

// From the bottom edge up: dark, light, dark again.
constexpr std::array<Rgb, 3> kGradient = {{{45, 158, 168}, {138, 217, 223}, {45, 158, 168}}};
const QColor kTextColour(144, 0, 255);
const QColor kShadowColour(255, 255, 255);
// "复制" (GBK): the menu entry that copies the text.
const char* const kCopyText = "\xB8\xB4\xD6\xC6";

// Row d counted from the bottom lies (d mod half)/half of the way from colour k to k + 1,
// k = d / half; the sum is cut towards zero, and from k = 2 on the last colour holds.
QColor gradientColour(int fromBottom, int height) {
  const int half = height / 2;
  if (half <= 0) return {kGradient[0].red, kGradient[0].green, kGradient[0].blue};
  const int k = fromBottom / half;
  if (k >= 2) return {kGradient[2].red, kGradient[2].green, kGradient[2].blue};
  const int step = fromBottom % half;
  const Rgb& from = kGradient[k];
  const Rgb& to = kGradient[k + 1];
  // All terms are whole numbers and the sum is positive, so integer division cuts it exactly.
  auto mix = [&](int a, int b) { return (a * half + (b - a) * step) / half; };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

// The text cut to kShownLength units, on a character boundary.
QString shownPart(const QString& text) {
  if (text.size() <= ResultLabel::kShownLength) return text;
  qsizetype length = ResultLabel::kShownLength;
  const QChar last = text.at(length - 1);
  const QChar next = text.at(length);
  if ((last.isHighSurrogate() && next.isLowSurrogate()) || (last == u'\r' && next == u'\n')) {
    --length;
  }
  return text.left(length);
}

// The label's picture of the text over its background, on whatever the painter paints.
void paintLabel(QPainter& painter, const QRect& area, const QFont& font, const QImage& background,
                const QString& shown) {
  painter.drawImage(area.topLeft(), background);
  // Laid out once for both copies, as drawText with centred, word-wrapped lines from the top
  // would lay it out each time: a text of length variants shows its first, line feeds break
  // lines, and carriage returns and tabs are spaces.
  QString lines = displayLines(shown);
  if (const qsizetype variant = lines.indexOf(QChar(0x9C)); variant >= 0) lines.truncate(variant);
  lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
  lines.replace(QLatin1Char('\r'), QLatin1Char(' '));
  lines.replace(QLatin1Char('\t'), QLatin1Char(' '));
  QTextLayout layout(lines, font, painter.device());
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  const qreal leading = QFontMetricsF(font, painter.device()).leading();
  qreal height = 0;
  layout.beginLayout();
  // Lines start on whole pixels; none is laid out below the label.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(area.width());
    height = std::ceil(height + leading);
    line.setPosition(QPointF(0, height));
    height += line.height();
    if (height >= area.height()) break;
  }
  layout.endLayout();
  painter.save();
  painter.setClipRect(area, Qt::IntersectClip);
  painter.setPen(kShadowColour);
  layout.draw(&painter, QPointF(area.left() + 1, area.top() + 1));
  painter.setPen(kTextColour);
  layout.draw(&painter, QPointF(area.left(), area.top()));
  painter.restore();
}

}  // namespace

// Every pixel is painted, so nothing beneath the label needs painting first.
ResultLabel::ResultLabel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ResultLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  shown_ = shownPart(text_);
  update();
}

QSize ResultLabel::sizeHint() const { return {312, 104}; }

const QImage& ResultLabel::background() {
  if (background_.size() == size()) return background_;
  background_ = QImage(size(), QImage::Format_RGB32);
  if (background_.isNull()) return background_;
  const int h = height();
  for (int y = 0; y < h; ++y) {
    const QRgb colour = gradientColour(h - 1 - y, h).rgb();
    auto* row = reinterpret_cast<QRgb*>(background_.scanLine(y));
    std::fill(row, row + width(), colour);
  }
  return background_;
}

void ResultLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintLabel(painter, rect(), font(), background(), shown_);
  painter.end();
  if (paintedReport_) paintedReport_(shown_);
}

// Only the clipboard: the X selection is what a user selected, and this copies without one.
void ResultLabel::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(toQString(kCopyText));
  copy->setEnabled(!text_.isEmpty());
  if (menu.exec(event->globalPos()) == copy) {
    QGuiApplication::clipboard()->setText(displayLines(text_), QClipboard::Clipboard);
  }
}

void ResultLabel::prepareGlyphs(const QString& sample) {
  QImage picture(size(), QImage::Format_RGB32);
  if (picture.isNull()) return;
  QPainter painter(&picture);
  // Line by line: a text is laid out only as far down as the label reaches.
  for (const QString& line : displayLines(sample).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    paintLabel(painter, rect(), font(), background(), shownPart(line));
  }
}

void ResultLabel::setPaintedReport(std::function<void(const QString& shown)> report) {
  paintedReport_ = std::move(report);
}

}  // namespace idq
