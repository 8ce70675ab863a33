/*
 * Brings up a virtual X server and a window manager on it, in that order, since each step needs
 * the one before. Xvfb reports its display number through a pipe, DISPLAY is set from it, and a
 * passing XWatch connection tells when openbox is ready.
 */
#include "tests/kit/XDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/kit/XWatch.h"

namespace idq::kit {

using namespace std::chrono_literals;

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
  // With this copy of the write end left open, the reads below would not see end of file if Xvfb
  // died early.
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
    problem_ = "Xvfb did not give its display within 10 s";
    return false;
  }
  const std::string display = ":" + number;
  // Must come before the watch opens, as it finds the server through DISPLAY.
  setenv("DISPLAY", display.c_str(), 1);
  if (!openbox_.start({"openbox"}, {}, "", "")) {
    problem_ = "openbox cannot be started";
    return false;
  }
  XWatch watch;
  if (!watch.open()) {
    problem_ = "Xvfb has no Damage or XTest";
    return false;
  }
  const bool managed = waitFor([&] { return watch.windowManagerRuns(); }, 10s);
  if (!managed) problem_ = "openbox did not start within 10 s";
  return managed;
}

void XDesktop::stop() {
  openbox_.stop();
  xvfb_.stop();
}

}  // namespace idq::kit
