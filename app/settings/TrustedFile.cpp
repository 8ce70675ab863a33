/*
 * Reads a file only after checking that no user but its owner or root can replace or change it.
 * readTrustedFile resolves the path, runs folderChainFault over the folders above a link in its
 * place and then over those above the real file, and only then opens it. Owner, mode and size are
 * afterwards taken from the open descriptor rather than the name, so they describe the very file
 * whose bytes are read. The first failed check ends the work with a fault and no bytes.
 */
#include "app/settings/TrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace idq {
namespace {

bool ownedByUserOrRoot(const struct stat& status) {
  return status.st_uid == geteuid() || status.st_uid == 0;
}

// The group counts as others even when the user is its only member, so mode 0664 fails and 0644
// passes.
bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Closes the descriptor on each way out of readTrustedFile; copies are barred, since two would
// close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

TrustedContent refused(SettingsFault fault, std::string detail = {}) {
  TrustedContent file;
  file.problem.fault = fault;
  file.problem.detail = std::move(detail);
  return file;
}

TrustedContent refused(SettingsProblem problem) {
  TrustedContent file;
  file.problem = std::move(problem);
  return file;
}

// Has to run straight after the failed call, before anything else can change errno.
TrustedContent refusedByErrno() {
  return errno == ENOENT ? refused(SettingsFault::Missing)
                         : refused(SettingsFault::Unreadable, std::strerror(errno));
}

}  // namespace

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string realPathOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  return result;
}

SettingsProblem folderChainFault(std::string folder, uid_t ownerBelow) {
  SettingsProblem problem;
  while (true) {
    struct stat status {};
    const bool found = lstat(folder.c_str(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode)) {
      problem.fault = SettingsFault::Unreadable;
      // errno means something only when lstat failed; a link or plain file found here sets none,
      // so ENOTDIR is put in.
      problem.detail = std::strerror(found ? ENOTDIR : errno);
      return problem;
    }
    if (!ownedByUserOrRoot(status)) problem.fault = SettingsFault::FolderOwnedByOthers;
    // In a sticky /tmp of mode 1777, an entry of the user's own passes, while one of root's gives
    // FolderOpenToOthers unless the user is root.
    const bool stickyOverOwn = (status.st_mode & S_ISVTX) != 0 && ownerBelow == geteuid();
    if (problem.isNone() && writableByOthers(status) && !stickyOverOwn) {
      problem.fault = SettingsFault::FolderOpenToOthers;
    }
    if (!problem.isNone()) {
      problem.detail = folder;
      return problem;
    }
    // The folder must be absolute: a relative one would shrink to "." and stay there, never
    // reaching "/".
    if (folder == "/") return problem;
    ownerBelow = status.st_uid;
    folder = folderOf(folder);
  }
}

// Once the folders pass, nobody else can swap what they hold, so the file opened by its real
// path is the one checked.
TrustedContent readTrustedFile(const std::string& path, long maxBytes) {
  const std::string real = realPathOf(path);
  if (real.empty()) return refusedByErrno();
  struct stat named {};
  if (lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
    // Whoever can change the link's own folder can point the link elsewhere.
    const std::string linkFolder = realPathOf(folderOf(path));
    if (linkFolder.empty()) return refused(SettingsFault::Unreadable, std::strerror(errno));
    if (SettingsProblem problem = folderChainFault(linkFolder, named.st_uid); !problem.isNone()) {
      return refused(std::move(problem));
    }
  }
  struct stat status {};
  if (stat(real.c_str(), &status) != 0) {
    return refused(SettingsFault::Unreadable, std::strerror(errno));
  }
  if (SettingsProblem problem = folderChainFault(folderOf(real), status.st_uid);
      !problem.isNone()) {
    return refused(std::move(problem));
  }
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOFOLLOW
  // makes it fail if the last part has become a link.
  const FileDescriptor fd(
      open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  if (fd.get() < 0) return refusedByErrno();
  if (fstat(fd.get(), &status) != 0) {
    return refused(SettingsFault::Unreadable, std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) return refused(SettingsFault::Directory);
  if (!S_ISREG(status.st_mode)) return refused(SettingsFault::NotRegularFile);
  if (!ownedByUserOrRoot(status)) return refused(SettingsFault::OwnedByOthers);
  if (writableByOthers(status)) return refused(SettingsFault::OpenToOthers);
  if (status.st_size > maxBytes) return refused(SettingsFault::TooLarge);
  // One byte more than allowed tells a file that grew since fstat.
  std::string bytes(static_cast<std::size_t>(maxBytes) + 1, '\0');
  std::size_t filled = 0;
  // read may give fewer bytes than asked, so the parts are gathered until the end of the file or a
  // full buffer. With maxBytes 100 the buffer holds 101: 100 bytes pass, and 101 mean too large.
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refused(SettingsFault::Unreadable, std::strerror(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > static_cast<std::size_t>(maxBytes)) return refused(SettingsFault::TooLarge);
  bytes.resize(filled);
  TrustedContent file;
  // Being readable by others is reported, not refused.
  file.readableByOthers = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
  file.bytes = std::move(bytes);
  return file;
}

}  // namespace idq
