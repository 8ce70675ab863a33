/*
 * Passes the query's view calls to the Qt windows, converting text on the way; once closed_ is
 * set, only reading the number still reaches them.
 */
#include "app/desktop/WindowQueryView.h"

#include <QImage>
#include <QString>

#include "app/desktop/NoticePicture.h"
#include "app/desktop/NoticeWindow.h"
#include "app/desktop/QueryWindow.h"
#include "app/desktop/WindowText.h"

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
  // Set before exec, so that code run from its nested loop already sees it.
  noticeOpened_ = true;
  notice.exec();
}

}  // namespace idq
