#pragma once

class QColor;
class QFont;
class QWidget;

namespace idq {

// What the two windows share: colours, the title face and the plain top-level frame.
class WindowLook {
 public:
  // "宋体" at a character height of 29 pixels, normal weight, mapped to an installed CJK
  // Song/Ming face.
  [[nodiscard]] static QFont titleFont();
  // The windows' own default font: "宋体" at 12 pixels, the 9-point face of a Chinese desktop
  // that the controls' sizes were laid out for.
  [[nodiscard]] static QFont defaultFont();
  // The background of both windows and their labels: the button-face colour.
  [[nodiscard]] static QColor buttonFace();
  // Gives a child widget a fixed text colour, keeping the rest of its palette.
  static void setTextColour(QWidget& widget, const QColor& colour);
  // A blank title bar with system menu, minimise and close, no maximise; the window background is
  // the button face and its controls use the default font.
  static void makePlainWindow(QWidget& window);
};

}  // namespace idq
