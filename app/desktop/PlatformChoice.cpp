#include "app/desktop/PlatformChoice.h"

#include <cstdlib>

namespace idq {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Qt takes a list such as "wayland;xcb" and tries its entries in order.
bool namesWayland(const std::string& platform) { return platform.rfind("wayland", 0) == 0; }

}  // namespace

PlatformChoice choosePlatform(const PlatformEnvironment& environment) {
  if (!environment.qtPlatform.empty()) return {{}, namesWayland(environment.qtPlatform)};
  if (environment.waylandDisplay.empty()) return {};
  if (!environment.display.empty()) return {"xcb", false};
  return {"wayland", true};
}

bool applyPlatformChoice() {
  const PlatformChoice choice = choosePlatform(
      {variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY")});
  if (!choice.platform.empty()) setenv("QT_QPA_PLATFORM", choice.platform.c_str(), 1);
  return choice.noStayOnTop;
}

}  // namespace idq
