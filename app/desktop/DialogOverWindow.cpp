#include "app/desktop/DialogOverWindow.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

namespace idq {
namespace {

// While it lives, the window and its controls take no input, as a modal dialog would have
// them; the user's turning to the window turns to the dialog instead.
class HeldForDialog : public QObject {
 public:
  HeldForDialog(QWidget& window, QDialog& dialog) : window_(window), dialog_(dialog) {
    QApplication::instance()->installEventFilter(this);
  }
  ~HeldForDialog() override { QApplication::instance()->removeEventFilter(this); }
  HeldForDialog(const HeldForDialog&) = delete;
  HeldForDialog& operator=(const HeldForDialog&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != &window_) return false;
    switch (event->type()) {
      case QEvent::WindowActivate:
      case QEvent::MouseButtonPress:
        dialog_.activateWindow();
        return event->type() == QEvent::MouseButtonPress;
      case QEvent::Close:
        // A blocked window is not closed, as under a modal dialog.
        event->ignore();
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget& window_;
  QDialog& dialog_;
};

}  // namespace

int execOverWindow(QDialog& dialog, QWidget& window) {
  if (window.isActiveWindow()) return dialog.exec();
  // Qt asks the window manager to activate a modal window as it maps, so this one is not
  // modal: the window is held for it instead.
  const HeldForDialog held(window, dialog);
  dialog.setAttribute(Qt::WA_ShowWithoutActivating);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  QApplication::alert(&dialog);
  // The loop also ends when the program is told to quit: then the dialog counts as cancelled.
  if (dialog.isVisible()) loop.exec();
  dialog.hide();
  return dialog.result();
}

}  // namespace idq
