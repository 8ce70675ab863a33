#pragma once

#include <string>

#include "app/batch/Journal.h"

namespace idq {

// The folder that holds the journals: found, made private where it is new, and used only when
// nobody else can change it.
struct JournalFolder {
  // What open() gives: the folder's descriptor, or -1 with the fault and its detail.
  struct Opened {
    int descriptor = -1;
    JournalFault fault = JournalFault::None;
    std::string detail;
  };

  // As Journal::defaultFolder() says.
  [[nodiscard]] static std::string defaultPath();

  // Makes each missing folder of `path` with mode 0700 and opens the folder; CannotCreate when
  // one cannot be made.
  [[nodiscard]] static Opened make(const std::string& path);

  // Opens the folder, not through a link, and checks it as make() does: it must be the user's,
  // writable by nobody else, and every folder above it the user's or root's and writable by
  // nobody else, save a sticky one (such as /tmp) over an entry of the user's own.
  [[nodiscard]] static Opened open(const std::string& path);
};

}  // namespace idq
