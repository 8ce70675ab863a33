#include "app/NoticeWindow.h"

#include <QLabel>
#include <QPainter>
#include <QSize>

#include "app/OuterFrame.h"
#include "app/WindowLook.h"
#include "app/WindowText.h"

namespace idq {
namespace {

// Two ASCII spaces, the first sentence, CR LF, the second sentence.
const char* const kNoticeText =
    "  \xC8\xE7\xB9\xFB\xCD\xF8\xC2\xE7\xCA\xB9\xD3\xC3\xD5\xFD\xB3\xA3\xA3\xAC\xB2\xE9\xB2\xBB"
    "\xB5\xBD\xBD\xE1\xB9\xFB\xCA\xB1\xB5\xAF\xB3\xF6\xB4\xCB\xBF\xF2\xB3\xE4\xD6\xB5\xB2\xE9"
    "\xCA\xFD\xBE\xDD\xA3\xAC\xBB\xF2\xD5\xDF\xB7\xC5\xC6\xFA\xA1\xA3\xB3\xE4\xD6\xB5\xBA\xF3"
    "\xD6\xD8\xD0\xC2\xB4\xF2\xBF\xAA\xB3\xCC\xD0\xF2\xA1\xA3\r\n\xCE\xB4\xC1\xAC\xCD\xF8\xB3"
    "\xCC\xD0\xF2\xB2\xBB\xC4\xDC\xD3\xC3\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9\xCD\xF8\xC2\xE7";
// "标签1"
const char* const kNoticeName = "\xB1\xEA\xC7\xA9\x31";

const QSize kOuterSize(203, 414);

}  // namespace

NoticeWindow::NoticeWindow(const QImage& picture) : QDialog(nullptr), picture_(picture) {
  WindowLook::makePlainWindow(*this);
  // Closing the notice while the query window is hidden must not end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setModal(true);

  noticeLabel_ = new QLabel(this);
  noticeLabel_->setObjectName(toQString(kNoticeName));
  noticeLabel_->setTextFormat(Qt::PlainText);
  noticeLabel_->setText(displayLines(toQString(kNoticeText)));
  noticeLabel_->setGeometry(11, 328, 176, 56);
  noticeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  noticeLabel_->setWordWrap(true);
  WindowLook::setTextColour(*noticeLabel_, QColor(255, 0, 0));

  OuterFrame::keep(*this, kOuterSize);
}

void NoticeWindow::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

}  // namespace idq
