#pragma once

class QSize;
class QWidget;

namespace idq {

// Keeps a top-level window at a fixed outer size, frame included, centred on the screen each
// time it is shown.
class OuterFrame {
 public:
  // The client area gets `outer` less the frame the window manager reports (all of it when it
  // reports none); the window cannot be resized.
  static void keep(QWidget& window, const QSize& outer);
};

}  // namespace idq
