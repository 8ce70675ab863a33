/*
 * Builds the fonts, colours and top-level frame that the windows take on. Both fonts come from
 * songFont, which registers substitute families before it creates the QFont, so that Chinese text
 * gets a near face where the named one is not installed. Colour changes start from the widget's
 * own palette and put it back, so roles not named here keep their values.
 */
#include "app/desktop/WindowLook.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <mutex>

#include "app/desktop/WindowText.h"

namespace idq {
namespace {

// "宋体"
const char* const kSongFamily = "\xCB\xCE\xCC\xE5";

void mapSongFamily(const QString& family) {
  // Qt's substitution table is application-wide, so one registration serves every later font; a
  // different family passed later would be ignored.
  static std::once_flag once;
  std::call_once(once, [&] {
    QFont::insertSubstitutions(
        family, {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                 QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("WenQuanYi Zen Hei")});
  });
}

QFont songFont(int pixelSize) {
  const QString family = toQString(kSongFamily);
  mapSongFamily(family);
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

QFont WindowLook::titleFont() { return songFont(29); }

QFont WindowLook::defaultFont() { return songFont(12); }

QColor WindowLook::buttonFace() { return QApplication::palette().color(QPalette::Button); }

void WindowLook::setTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  // Labels draw with WindowText and entry fields with Text, so both roles are set.
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget.setPalette(palette);
}

void WindowLook::makePlainWindow(QWidget& window) {
  // Of the former flags just stay-on-top survives. Changing flags hides a window already shown, so
  // this belongs before show().
  window.setWindowFlags((window.windowFlags() & Qt::WindowStaysOnTopHint) | Qt::Window |
                        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // A title bar with no words in it: an empty name shows as "Unnamed Window" in openbox and
  // as the program's name elsewhere, one space renders blank in every window manager.
  window.setWindowTitle(QStringLiteral(" "));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, buttonFace());
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.setFont(defaultFont());
}

}  // namespace idq
