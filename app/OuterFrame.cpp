#include "app/OuterFrame.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace idq {
namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply != nullptr) atom = reply->atom;
  std::free(reply);
  return atom;
}

// Qt fills an empty title with the application name; on X11 we clear the two name properties
// after Qt has set them (it only sets them on creation and on setWindowTitle).
void clearX11Title(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t netName = internAtom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, "");
  if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, "");
  }
  xcb_flush(connection);
}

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
        clearX11Title(window_);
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
