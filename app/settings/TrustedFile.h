#pragma once

#include <sys/types.h>

#include <string>

#include "app/settings/SettingsProblem.h"

namespace idq {

// The folder part of a path: "." for a bare name, "/" for a name in the root.
[[nodiscard]] std::string folderOf(const std::string& path);

// The real path of a file or folder, links followed; empty with errno set when there is none.
[[nodiscard]] std::string realPathOf(const std::string& path);

// Whoever can change a folder on the way to the file can put another file in its place, as
// OpenSSH's StrictModes reasons about authorized_keys. From the real folder `folder` up to "/",
// each folder must belong to the user or to root and be writable by nobody else; a sticky
// folder (such as /tmp) may be, when the entry below it is the user's own, since only its
// owner can then rename or remove it. `ownerBelow` owns the entry in `folder` that is used.
// None, or the fault with the folder at fault in `detail` (Unreadable with the reason).
[[nodiscard]] SettingsProblem folderChainFault(std::string folder, uid_t ownerBelow);

// A file's bytes, read only when nobody else can change it.
struct TrustedContent {
  std::string bytes;
  SettingsProblem problem;  // why the file cannot be used; no file named
  bool readableByOthers = false;
};

// The file's bytes, at most `maxBytes` of them. The folders on the way to the file and to a
// link in its place pass folderChainFault first, then the real file is opened without
// following a link, and a FIFO, a device, a file of another user's, one others may change or
// one over `maxBytes` is refused before a byte is read; nothing blocks.
[[nodiscard]] TrustedContent readTrustedFile(const std::string& path, long maxBytes);

}  // namespace idq
