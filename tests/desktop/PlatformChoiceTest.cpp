#include <gtest/gtest.h>

#include "app/desktop/PlatformChoice.h"

namespace idq {
namespace {

TEST(PlatformChoiceTest, XWaylandWhenThereIsOneAndTheUserNamedNoPlatform) {
  const struct {
    const char* name;
    PlatformEnvironment environment;
    const char* platform;
    bool noStayOnTop;
  } rows[] = {
      {"nothing set", {"", "", ""}, "", false},
      {"X11 alone", {"", "", ":0"}, "", false},
      {"Wayland alone", {"", "wayland-0", ""}, "wayland", true},
      {"Wayland with XWayland", {"", "wayland-0", ":0"}, "xcb", false},
      {"the user's xcb", {"xcb", "wayland-0", ":0"}, "", false},
      {"the user's wayland", {"wayland", "wayland-0", ":0"}, "", true},
      {"the user's wayland-egl", {"wayland-egl", "wayland-0", ""}, "", true},
      {"the user's list, Wayland first", {"wayland;xcb", "wayland-0", ":0"}, "", true},
      {"the user's offscreen", {"offscreen", "wayland-0", ""}, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const PlatformChoice choice = choosePlatform(row.environment);
    EXPECT_EQ(choice.platform, row.platform);
    EXPECT_EQ(choice.noStayOnTop, row.noStayOnTop);
  }
}

}  // namespace
}  // namespace idq
