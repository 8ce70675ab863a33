#include "app/batch/JournalFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace idq {
namespace {

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

JournalFolder::Opened failed(JournalFault fault, std::string detail) {
  return {-1, fault, std::move(detail)};
}

// A new entry reaches the disk with its folder.
void syncFolder(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string realPathOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  return result;
}

// Whoever can change a folder on the way can put another journal in its place, or read one
// through a link of their own: each folder above, up to "/", must be the user's or root's and
// writable by nobody else, save a sticky one over an entry of the user's own, which only its
// owner can rename or remove. The folder at fault, or empty.
std::string untrustedFolderAbove(const std::string& realFolder, uid_t ownerBelow) {
  std::string folder = realFolder;
  while (folder != "/") {
    folder = parentOf(folder);
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return folder;
    const bool owned = status.st_uid == geteuid() || status.st_uid == 0;
    const bool stickyOverOwn = (status.st_mode & S_ISVTX) != 0 && ownerBelow == geteuid();
    if (!owned || (writableByOthers(status) && !stickyOverOwn)) return folder;
    ownerBelow = status.st_uid;
  }
  return {};
}

}  // namespace

std::string JournalFolder::defaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    return withoutTrailingSlashes(state) + "/idcard-query/journals";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return withoutTrailingSlashes(home) + "/.local/state/idcard-query/journals";
  }
  return {};
}

JournalFolder::Opened JournalFolder::make(const std::string& path) {
  for (auto slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    struct stat status {};
    if (stat(part.c_str(), &status) != 0) {
      if (errno != ENOENT) return failed(JournalFault::CannotCreate, std::strerror(errno));
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        return failed(JournalFault::CannotCreate, std::strerror(errno));
      }
      // Exactly 0700 whatever the umask; mkdir never gives more.
      chmod(part.c_str(), 0700);
      syncFolder(parentOf(part));
    }
    if (slash == std::string::npos) break;
  }
  return open(path);
}

JournalFolder::Opened JournalFolder::open(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return failed(JournalFault::CannotOpen, std::strerror(errno));
  Opened opened = failed(JournalFault::NotPrivate, path);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    opened = failed(JournalFault::CannotOpen, std::strerror(errno));
  } else if (status.st_uid == geteuid() && !writableByOthers(status)) {
    const std::string real = realPathOf(path);
    const std::string above = real.empty() ? path : untrustedFolderAbove(real, status.st_uid);
    if (above.empty()) return {descriptor, JournalFault::None, {}};
    opened.detail = above;
  }
  close(descriptor);
  return opened;
}

}  // namespace idq
