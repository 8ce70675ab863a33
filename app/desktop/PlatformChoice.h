#pragma once

#include <string>

namespace idq {

// The variables that decide which windowing system Qt connects to; an unset one is empty.
struct PlatformEnvironment {
  std::string qtPlatform;      // QT_QPA_PLATFORM
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string display;         // DISPLAY
};

struct PlatformChoice {
  // The value to give QT_QPA_PLATFORM before Qt starts; empty to leave it as it is.
  std::string platform;
  // True when the window will be a native Wayland client, where it can neither centre itself
  // nor stay above other windows.
  bool noStayOnTop = false;
};

// Wayland lets no client place itself or stay on top: with an X server beside it (XWayland),
// the program runs on X11. A platform the user named is kept.
[[nodiscard]] PlatformChoice choosePlatform(const PlatformEnvironment& environment);

// Start-up, before the QApplication is made: applies the choice for this process's
// environment. True when the window cannot stay on top, which the program says once.
[[nodiscard]] bool applyPlatformChoice();

}  // namespace idq
