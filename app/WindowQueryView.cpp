#include "app/WindowQueryView.h"

#include <QImage>
#include <QString>

#include "app/NoticePicture.h"
#include "app/NoticeWindow.h"
#include "app/QueryWindow.h"
#include "app/WindowText.h"

namespace idq {

Text WindowQueryView::cardNumberText() { return fromQString(window_.cardNumber()); }

void WindowQueryView::showResult(const Text& text) {
  if (!closed_) window_.setResult(toQString(text));
}

void WindowQueryView::hideQueryWindow() {
  if (!closed_) window_.hide();
}

void WindowQueryView::openNotice() {
  if (closed_) return;
  NoticeWindow notice(NoticePicture::builtIn());
  noticeOpened_ = true;
  notice.exec();
}

}  // namespace idq
