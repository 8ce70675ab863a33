#include "tests/kit/XDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace idq::kit {
namespace {

using namespace std::chrono_literals;

// True once a window manager has set _NET_SUPPORTING_WM_CHECK on the root window.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
  const char* name = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (atom == nullptr) return false;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  const bool set = property != nullptr && xcb_get_property_value_length(property) > 0;
  std::free(property);
  std::free(atom);
  return set;
}

}  // namespace

bool XDesktop::start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe";
    return false;
  }
  const std::string screen =
      std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  const bool started = xvfb_.start(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
      {}, "", "", fds[1]);
  close(fds[1]);
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  while (started && poll(&readable, 1, 10000) == 1) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start";
    return false;
  }
  const std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  if (!openbox_.start({"openbox"}, {}, "", "")) {
    problem_ = "openbox cannot be started";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  const xcb_window_t root =
      connected ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root : 0;
  const bool managed =
      connected && waitFor([&] { return windowManagerRuns(connection, root); }, 10s);
  xcb_disconnect(connection);
  if (!managed) problem_ = "openbox did not start";
  return managed;
}

void XDesktop::stop() {
  openbox_.stop();
  xvfb_.stop();
}

}  // namespace idq::kit
