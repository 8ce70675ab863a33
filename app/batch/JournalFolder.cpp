/*
 * Finds, creates and opens the journals' folder, and hands out its descriptor only once ownership
 * and write permissions pass. make walks the path from the top, creates what is missing and ends
 * in open, so new and old folders meet the same checks. open judges the folder through its
 * descriptor and the folders above it through the real path. On success the descriptor is the
 * caller's to close.
 */
#include "app/batch/JournalFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/settings/TrustedFile.h"

namespace idq {
namespace {

// "/home/u//" becomes "/home/u"; a lone "/" is kept.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

JournalFolder::Opened failed(JournalFault fault, std::string detail) {
  return {-1, fault, std::move(detail)};
}

// A new entry reaches the disk with its folder.
void syncFolder(const std::string& path) {
  // Best effort: a folder that cannot be opened or synced does not stop the journal.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

// True for mode 0775 or 0757, false for 0755: reading is not judged here.
bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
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
  // The search starts at 1 to pass the leading slash. "/a/b" gives "/a", then "/a/b" with no slash
  // left, which ends the loop after that part is handled.
  for (auto slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    struct stat status {};
    if (stat(part.c_str(), &status) != 0) {
      if (errno != ENOENT) return failed(JournalFault::CannotCreate, std::strerror(errno));
      // EEXIST means another run made the folder after the stat above, which is as good.
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        return failed(JournalFault::CannotCreate, std::strerror(errno));
      }
      // Exactly 0700 whatever the umask; mkdir never gives more.
      chmod(part.c_str(), 0700);
      syncFolder(folderOf(part));
    }
    if (slash == std::string::npos) break;
  }
  return open(path);
}

JournalFolder::Opened JournalFolder::open(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return failed(JournalFault::CannotOpen, std::strerror(errno));
  // NotPrivate is assumed first and stands unless a check below changes it.
  Opened opened = failed(JournalFault::NotPrivate, path);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    opened = failed(JournalFault::CannotOpen, std::strerror(errno));
  } else if (status.st_uid == geteuid() && !writableByOthers(status)) {
    // Links are resolved first, so that the walk checks the folders really above this one.
    const std::string real = realPathOf(path);
    // The same walk as the settings file's: whoever can change a folder on the way could put
    // another journal in its place.
    const SettingsProblem above = real.empty() ? SettingsProblem{SettingsFault::FolderOwnedByOthers,
                                                                 SettingsKey::None, "", path}
                                               : folderChainFault(folderOf(real), status.st_uid);
    // The one way out that keeps the descriptor; the others reach the close below.
    if (above.isNone()) return {descriptor, JournalFault::None, {}};
    opened.detail = above.detail;
  }
  close(descriptor);
  return opened;
}

}  // namespace idq
