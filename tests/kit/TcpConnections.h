#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/kit/ChildProcess.h"

namespace idq::kit {

// True while a TCP connection to the loopback port stands, as the kernel lists it: a program's
// lookup is then on its way, or held by the service.
inline bool connectedTo(int port) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::istringstream lines(readFile("/proc/net/tcp"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const bool toPort = remote.size() > 5 && remote.compare(remote.size() - 5, 5, wanted) == 0;
    if (toPort && state == "01") return true;
  }
  return false;
}

}  // namespace idq::kit
