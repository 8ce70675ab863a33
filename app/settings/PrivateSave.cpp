#include "app/settings/PrivateSave.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/settings/FileSizeSignal.h"
#include "app/settings/TrustedFile.h"

namespace idq {
namespace {

// Each missing folder of the path made private, outermost first, each added to `made`; false
// when one cannot be made.
bool makePrivateFolders(const std::string& folder, std::vector<std::string>& made) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const std::string parent = folderOf(folder);
  if (parent != folder && !makePrivateFolders(parent, made)) return false;
  if (mkdir(folder.c_str(), 0700) == 0) {
    made.push_back(folder);
    return true;
  }
  return errno == EEXIST;
}

// Removes the folders a failed save made, innermost first; errno is kept for the caller.
void removeFolders(const std::vector<std::string>& made) {
  const int error = errno;
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) rmdir(folder->c_str());
  errno = error;
}

// Writes all of `content` to the descriptor and to the disk; false with errno set.
bool writeAll(int fd, const std::string& content) {
  const FileSizeSignalHeld held;
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return fsync(fd) == 0;
}

SettingsProblem notSaved(const std::string& path, int error) {
  SettingsProblem problem;
  problem.fault = SettingsFault::NotSaved;
  problem.file = path;
  problem.detail = std::strerror(error);
  return problem;
}

}  // namespace

SettingsProblem savePrivately(const std::string& path, const std::string& content) {
  const std::string folder = folderOf(path);
  std::vector<std::string> made;
  if (!makePrivateFolders(folder, made)) {
    const int error = errno;
    removeFolders(made);
    return notSaved(path, error);
  }
  // The same trust as a read gives the file, for the entry of the user's own about to be made.
  const std::string realFolder = realPathOf(folder);
  SettingsProblem problem =
      realFolder.empty() ? notSaved(path, errno) : folderChainFault(realFolder, geteuid());
  if (!problem.isNone()) {
    removeFolders(made);
    problem.file = path;
    return problem;
  }
  // mkstemp makes the file with mode 0600, so the content is never readable by others.
  std::string temporary = folder + "/.settings.ini.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    const int error = errno;
    removeFolders(made);
    return notSaved(path, error);
  }
  bool saved = fchmod(fd, 0600) == 0 && writeAll(fd, content);
  int error = errno;
  // Some file systems report a failed write only when the file is closed.
  if (close(fd) != 0 && saved) {
    saved = false;
    error = errno;
  }
  if (saved && rename(temporary.c_str(), path.c_str()) != 0) {
    saved = false;
    error = errno;
  }
  if (!saved) {
    unlink(temporary.c_str());
    removeFolders(made);
    return notSaved(path, error);
  }
  // The rename itself reaches the disk with the folder.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return {};
}

}  // namespace idq
