#include "app/desktop/QueryWindow.h"

#include <qdrawutil.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QSize>
#include <QString>
#include <limits>

#include "app/desktop/OuterFrame.h"
#include "app/desktop/ResultLabel.h"
#include "app/desktop/WindowLook.h"
#include "app/desktop/WindowText.h"

namespace idq {
namespace {

// GBK texts of the window.
const char* const kTitleText =
    "\xB8\xF6\xC8\xCB\xC9\xED\xB7\xDD\xD6\xA4\xB2\xE9\xD1\xAF\xB9\xA4\xBE\xDF";
const char* const kNumberText = "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB\xA3\xBA";
const char* const kButtonText = "\xB2\xE9\xD1\xAF";
const char* const kGroupText = "\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";

// The controls' names, as the window gives them; "\x31" is the digit 1.
const char* const kTitleName = "\xB1\xEA\xC7\xA9\x31";
const char* const kNumberName = "\xB1\xEA\xC7\xA9\x32";
const char* const kEditName = "\xB1\xE0\xBC\xAD\xBF\xF2\x31";
const char* const kButtonName = "\xB0\xB4\xC5\xA5\x31";
const char* const kGroupName = "\xB7\xD6\xD7\xE9\xBF\xF2\x31";
const char* const kResultName = "\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB\x31";

const QSize kOuterSize(380, 250);

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                  const QColor& colour) {
  auto* label = new QLabel(toQString(text), parent);
  label->setObjectName(toQString(name));
  label->setGeometry(geometry);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(false);
  WindowLook::setTextColour(*label, colour);
  return label;
}

// A group box drawn as a plain etched frame whose top line runs through the middle of its
// title, at the left, in the group box's own font (the window's default font). The style would
// draw the title bold, which for a CJK face means emboldening each glyph, and its frame from
// an image that the first paint would have to load: together some ten milliseconds of the
// window's first paint.
class PlainGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    constexpr int kTitleIndent = 8;
    constexpr int kTitlePadding = 2;
    QPainter painter(this);
    const QFontMetrics metrics(font());
    QRect frame = rect();
    frame.setTop(metrics.height() / 2);
    qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
    const QRect titleArea(kTitleIndent, 0, metrics.horizontalAdvance(title()) + 2 * kTitlePadding,
                          metrics.height());
    painter.fillRect(titleArea, palette().window());
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(titleArea, Qt::AlignCenter, title());
  }
};

}  // namespace

QueryWindow::QueryWindow(Controls controls) {
  WindowLook::makePlainWindow(*this);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  if (controls == Controls::Now) createControls();
  OuterFrame::keep(*this, kOuterSize);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void QueryWindow::createControls() {
  if (hasControls()) return;
  titleLabel_ = makeLabel(this, kTitleName, kTitleText, {59, 4, 264, 40}, QColor(88, 48, 224));
  titleLabel_->setFont(WindowLook::titleFont());
  numberLabel_ = makeLabel(this, kNumberName, kNumberText, {16, 56, 72, 24}, QColor(128, 0, 0));

  cardNumberEdit_ = new QLineEdit(this);
  cardNumberEdit_->setObjectName(toQString(kEditName));
  cardNumberEdit_->setGeometry(88, 56, 200, 24);
  cardNumberEdit_->setFrame(true);
  cardNumberEdit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  cardNumberEdit_->setMaxLength(std::numeric_limits<int>::max());
  {
    QPalette palette = cardNumberEdit_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    cardNumberEdit_->setPalette(palette);
  }
  connect(cardNumberEdit_, &QLineEdit::textChanged, this, [this] {
    if (cardNumberChanged_) cardNumberChanged_();
  });

  queryButton_ = new QPushButton(toQString(kButtonText), this);
  queryButton_->setObjectName(toQString(kButtonName));
  queryButton_->setGeometry(296, 51, 72, 32);
  // Enter must not press it, wherever the focus is.
  queryButton_->setAutoDefault(false);
  queryButton_->setDefault(false);
  // Tab reaches it, but a click leaves the focus where it was: moving it would repaint the
  // edit box while the click waits.
  queryButton_->setFocusPolicy(Qt::TabFocus);
  connect(queryButton_, &QPushButton::clicked, this, [this] {
    if (queryClicked_) queryClicked_();
  });

  resultGroup_ = new PlainGroupBox(toQString(kGroupText), this);
  resultGroup_->setObjectName(toQString(kGroupName));
  resultGroup_->setGeometry(24, 88, 328, 128);
  resultGroup_->setAlignment(Qt::AlignLeft);

  // A sibling over the group box, so its position is in the window's client area.
  resultLabel_ = new ResultLabel(this);
  resultLabel_->setObjectName(toQString(kResultName));
  resultLabel_->setGeometry(32, 104, 312, 104);
  resultLabel_->raise();

  setTabOrder(cardNumberEdit_, queryButton_);
  // Children made after their window was shown stay hidden until shown themselves.
  if (isVisible()) {
    QWidget* const controls[] = {titleLabel_,  numberLabel_, cardNumberEdit_,
                                 queryButton_, resultGroup_, resultLabel_};
    for (QWidget* control : controls) control->show();
  }
  cardNumberEdit_->setFocus();
}

void QueryWindow::setCardNumberChanged(std::function<void()> handler) {
  cardNumberChanged_ = std::move(handler);
}

void QueryWindow::setQueryClicked(std::function<void()> handler) {
  queryClicked_ = std::move(handler);
}

QString QueryWindow::cardNumber() const { return cardNumberEdit_->text(); }

void QueryWindow::setResult(const QString& text) { resultLabel_->setText(text); }

}  // namespace idq
