#include "app/WindowQueryView.h"

#include <QImage>
#include <QString>

#include "app/NoticePicture.h"
#include "app/NoticeWindow.h"
#include "app/QueryWindow.h"
#include "app/WindowText.h"

namespace idq {

Text WindowQueryView::cardNumberText() { return fromQString(window_.cardNumber()); }

void WindowQueryView::showResult(const Text& text) { window_.setResult(toQString(text)); }

void WindowQueryView::hideQueryWindow() { window_.hide(); }

void WindowQueryView::openNotice() {
  NoticeWindow notice(NoticePicture::builtIn());
  noticeOpened_ = true;
  notice.exec();
}

}  // namespace idq
