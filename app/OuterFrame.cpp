#include "app/OuterFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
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
              this,
              [this] {
                if (fit()) centre();
              },
              Qt::QueuedConnection);
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // The frame becomes known only once the window manager has taken the window.
        if (fit()) centre();
        break;
      default:
        break;
    }
    return false;
  }

  // Gives true when the client size had to change.
  bool fit() {
    QMargins frame;
    if (QWindow* handle = window_.windowHandle()) frame = handle->frameMargins();
    const QSize client(outer_.width() - frame.left() - frame.right(),
                       outer_.height() - frame.top() - frame.bottom());
    if (window_.size() == client && window_.minimumSize() == client &&
        window_.maximumSize() == client) {
      return false;
    }
    window_.setFixedSize(client);
    return true;
  }

  void centre() {
    QScreen* screen = window_.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    window_.move(area.x() + (area.width() - outer_.width()) / 2,
                 area.y() + (area.height() - outer_.height()) / 2);
  }

 private:
  QWidget& window_;
  QSize outer_;
  bool checkAfterPaint_ = false;
};

}  // namespace

void OuterFrame::keep(QWidget& window, const QSize& outer) {
  auto* keeper = new FrameKeeper(window, outer);
  keeper->fit();
  window.installEventFilter(keeper);
}

}  // namespace idq
