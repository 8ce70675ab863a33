#include "app/desktop/OuterFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>

namespace idq {
namespace {

class FrameKeeper : public QObject {
 public:
  FrameKeeper(QWidget& window, const QSize& outer)
      : QObject(&window), window_(window), outer_(outer) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        // A restore from the taskbar is spontaneous: the window keeps where the user put it.
        if (event->spontaneous()) break;
        placing_ = true;
        fit();
        centre();
        checkAfterPaint_ = true;
        break;
      case QEvent::Paint:
        // The first paint follows the mapping, by which time the window manager has put its
        // frame round the window; look again once this paint is done.
        if (checkAfterPaint_) {
          checkAfterPaint_ = false;
          QMetaObject::invokeMethod(
              this, [this] { settle(); }, Qt::QueuedConnection);
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // The frame becomes known only once the window manager has taken the window.
        settle();
        break;
      default:
        break;
    }
    return false;
  }

  // Gives true when the client size had to change.
  bool fit() {
    const QMargins frame = frameMargins();
    const QSize client(outer_.width() - frame.left() - frame.right(),
                       outer_.height() - frame.top() - frame.bottom());
    if (window_.size() == client && window_.minimumSize() == client &&
        window_.maximumSize() == client) {
      return false;
    }
    window_.setFixedSize(client);
    return true;
  }

  // The client's place is worked out from the frame the platform reports now: Qt's own move,
  // which places the frame, may still go by the frame it knew before the window manager framed
  // the window, and the window would stay off centre by the frame's width.
  void centre() {
    QScreen* screen = window_.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameMargins();
    const QPoint outerTopLeft(area.x() + (area.width() - outer_.width()) / 2,
                              area.y() + (area.height() - outer_.height()) / 2);
    window_.setGeometry(QRect(outerTopLeft + QPoint(frame.left(), frame.top()), window_.size()));
    centredFor_ = frame;
    // Placed for the window manager's frame; from here on, the user may move it.
    if (!frame.isNull()) placing_ = false;
  }

 private:
  [[nodiscard]] QMargins frameMargins() const {
    QWindow* handle = window_.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
  }

  // A new size, or while it is being placed a frame it was not centred for, centres it again.
  void settle() {
    const bool resized = fit();
    if (resized || (placing_ && frameMargins() != centredFor_)) centre();
  }

  QWidget& window_;
  QSize outer_;
  bool checkAfterPaint_ = false;
  bool placing_ = false;
  QMargins centredFor_;
};

}  // namespace

void OuterFrame::keep(QWidget& window, const QSize& outer) {
  auto* keeper = new FrameKeeper(window, outer);
  keeper->fit();
  window.installEventFilter(keeper);
}

}  // namespace idq
