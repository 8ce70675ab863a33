#include "app/desktop/NoticeWindow.h"

#include <QLabel>
#include <QPainter>
#include <QSize>

#include "app/desktop/OuterFrame.h"
#include "app/desktop/WindowLook.h"
#include "app/desktop/WindowText.h"
#include "app/query/NoticeText.h"

namespace idq {
namespace {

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
