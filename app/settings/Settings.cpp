#include "app/settings/Settings.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "text/Ascii.h"
#include "web/Url.h"

namespace idq {
namespace {

constexpr std::string_view kSection = "service";
constexpr std::string_view kAppCodeKey = "appCode";
constexpr std::string_view kBaseAddressKey = "baseAddress";

// Bytes 0x21..0x7E only: the value ends up inside a header line or a URL.
bool isPrintableAscii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A value in double quotes stands for what is between them, as common INI readers take it.
bool readsAsQuoted(std::string_view value) {
  return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

std::string_view unquoted(std::string_view value) {
  return readsAsQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

// What the reader turns back into `value`: quoted where the reader would take its own quotes
// off. Values hold no blanks, so nothing else is lost on the way.
std::string quotedForReading(const std::string& value) {
  return readsAsQuoted(value) ? '"' + value + '"' : value;
}

struct IniValues {
  std::optional<std::string> appCode;
  std::optional<std::string> baseAddress;
};

// Lines of "key = value" under "[section]", ended by LF, CR LF or CR; ";" and "#" start
// comment lines. A later key wins.
IniValues parseIni(std::string_view content) {
  IniValues values;
  bool inSection = false;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  while (!content.empty()) {
    const auto end = content.find_first_of("\r\n");
    std::string_view line = ascii::trimSpaceAndTab(content.substr(0, end));
    if (end == std::string_view::npos) {
      content = {};
    } else {
      const bool crlf = content[end] == '\r' && content.substr(end + 1, 1) == "\n";
      content.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      inSection = close != std::string_view::npos &&
                  ascii::trimSpaceAndTab(line.substr(1, close - 1)) == kSection;
      continue;
    }
    const auto equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string_view key = ascii::trimSpaceAndTab(line.substr(0, equals));
    const std::string value(unquoted(ascii::trimSpaceAndTab(line.substr(equals + 1))));
    if (key == kAppCodeKey) values.appCode = value;
    if (key == kBaseAddressKey) values.baseAddress = value;
  }
  return values;
}

// UTF-16 (or UTF-32) text has NUL bytes between its ASCII letters, or starts with its mark.
bool looksLikeUtf16(std::string_view content) {
  if (content.substr(0, 2) == "\xFF\xFE" || content.substr(0, 2) == "\xFE\xFF") return true;
  return content.find('\0') != std::string_view::npos;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ownedByUserOrRoot(const struct stat& status) {
  return status.st_uid == geteuid() || status.st_uid == 0;
}

bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The real path of a file or folder, links followed; empty with errno set when there is none.
std::string realPathOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  return result;
}

// Whoever can change a folder on the way to the file can put another file in its place, as
// OpenSSH's StrictModes reasons about authorized_keys. From the real folder `folder` up to "/",
// each folder must belong to the user or to root and be writable by nobody else; a sticky
// folder (such as /tmp) may be, when the entry below it is the user's own, since only its
// owner can then rename or remove it. `ownerBelow` owns the entry in `folder` that is used.
// None, or the fault with the folder at fault in `detail`.
SettingsProblem folderChainFault(std::string folder, uid_t ownerBelow) {
  SettingsProblem problem;
  while (true) {
    struct stat status {};
    const bool found = lstat(folder.c_str(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode)) {
      problem.fault = SettingsFault::Unreadable;
      problem.detail = std::strerror(found ? ENOTDIR : errno);
      return problem;
    }
    if (!ownedByUserOrRoot(status)) problem.fault = SettingsFault::FolderOwnedByOthers;
    const bool stickyOverOwn = (status.st_mode & S_ISVTX) != 0 && ownerBelow == geteuid();
    if (problem.isNone() && writableByOthers(status) && !stickyOverOwn) {
      problem.fault = SettingsFault::FolderOpenToOthers;
    }
    if (!problem.isNone()) {
      problem.detail = folder;
      return problem;
    }
    if (folder == "/") return problem;
    ownerBelow = status.st_uid;
    folder = folderOf(folder);
  }
}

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

struct FileContent {
  std::string bytes;
  SettingsProblem problem;  // why the file cannot be used
  bool readableByOthers = false;
};

FileContent refused(SettingsFault fault, std::string detail = {}) {
  FileContent file;
  file.problem.fault = fault;
  file.problem.detail = std::move(detail);
  return file;
}

FileContent refused(SettingsProblem problem) {
  FileContent file;
  file.problem = std::move(problem);
  return file;
}

// Reads through a descriptor that is checked first: a FIFO, a device or a huge file is
// refused before a byte is read, and nothing blocks. Whoever can change the file, or a folder
// on the way to it, can send the code elsewhere: the folders are checked before the file is
// opened by its real path, and once they pass nobody else can swap what they hold.
FileContent readSettingsFile(const std::string& path) {
  const std::string real = realPathOf(path);
  if (real.empty()) {
    return errno == ENOENT ? refused(SettingsFault::Missing)
                           : refused(SettingsFault::Unreadable, std::strerror(errno));
  }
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
  const FileDescriptor fd(
      open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  if (fd.get() < 0) {
    return errno == ENOENT ? refused(SettingsFault::Missing)
                           : refused(SettingsFault::Unreadable, std::strerror(errno));
  }
  if (fstat(fd.get(), &status) != 0)
    return refused(SettingsFault::Unreadable, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return refused(SettingsFault::Directory);
  if (!S_ISREG(status.st_mode)) return refused(SettingsFault::NotRegularFile);
  if (!ownedByUserOrRoot(status)) return refused(SettingsFault::OwnedByOthers);
  if (writableByOthers(status)) return refused(SettingsFault::OpenToOthers);
  if (status.st_size > Settings::kMaxFileBytes) return refused(SettingsFault::TooLarge);
  // One byte more than allowed tells a file that grew since fstat.
  std::string bytes(static_cast<std::size_t>(Settings::kMaxFileBytes) + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refused(SettingsFault::Unreadable, std::strerror(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > static_cast<std::size_t>(Settings::kMaxFileBytes)) {
    return refused(SettingsFault::TooLarge);
  }
  bytes.resize(filled);
  if (looksLikeUtf16(bytes)) return refused(SettingsFault::Utf16);
  FileContent file;
  file.readableByOthers = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
  file.bytes = std::move(bytes);
  return file;
}

SettingsFault baseAddressFault(const std::string& address) {
  if (!isPrintableAscii(address)) return SettingsFault::AddressNotAscii;
  constexpr std::string_view https = "https://";
  constexpr std::string_view http = "http://";
  const bool secure = ascii::startsWithIgnoringCase(address, https);
  if (!secure && !ascii::startsWithIgnoringCase(address, http)) return SettingsFault::AddressScheme;
  const std::string_view authority = std::string_view(address).substr(secure ? 8 : 7);
  if (authority.empty()) return SettingsFault::AddressNoHost;
  if (authority.find('@') != std::string_view::npos) return SettingsFault::AddressUserName;
  if (authority.find('?') != std::string_view::npos) return SettingsFault::AddressQuery;
  if (authority.find('#') != std::string_view::npos) return SettingsFault::AddressFragment;
  if (authority.find('/') != std::string_view::npos) return SettingsFault::AddressPath;

  // The host and port the request will use, found the way the request finds them.
  const Text text(address);
  const UrlEndpoint endpoint = UrlEndpointOf(text);
  if (endpoint.host.isEmpty()) return SettingsFault::AddressNoHost;
  const Text hostWithPort = UrlHost(text, PortInHost::Keep);
  const std::string_view portSuffix =
      hostWithPort.view().substr(static_cast<std::size_t>(endpoint.host.length()));
  if (!portSuffix.empty()) {
    const std::string_view digits = portSuffix.substr(1);
    if (portSuffix.front() != ':' || !isDigits(digits) || digits.size() > 5 || endpoint.port < 1 ||
        endpoint.port > 65535) {
      return SettingsFault::AddressPort;
    }
  }
  if (!IsPlainHost(endpoint.host)) return SettingsFault::AddressHost;
  if (!endpoint.secure && !IsLoopbackHost(endpoint.host)) return SettingsFault::AddressPlainHttp;
  return SettingsFault::None;
}

// Trailing "/" characters go, but never into the scheme's own "//".
std::string withoutTrailingSlashes(std::string address) {
  const std::size_t schemeEnd = address.find("://");
  const std::size_t keep = schemeEnd == std::string::npos ? 1 : schemeEnd + 3;
  while (address.size() > keep && address.back() == '/') address.pop_back();
  return address;
}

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

// While it lives, a write past the file-size limit fails with EFBIG in this thread instead of
// ending the program by SIGXFSZ; a signal it caused is taken away before the mask is restored.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    held_ = pthread_sigmask(SIG_BLOCK, &signal_, &previous_) == 0;
  }
  ~FileSizeSignalHeld() {
    if (!held_) return;
    const int error = errno;
    const timespec now{};
    while (sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t signal_{};
  sigset_t previous_{};
  bool held_ = false;
};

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

SettingsProblem notSaved(const std::string& path, const char* why) {
  SettingsProblem problem;
  problem.fault = SettingsFault::NotSaved;
  problem.file = path;
  problem.detail = why;
  return problem;
}

}  // namespace

std::string Settings::defaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home != nullptr ? home : "") + "/.config";
  }
  return folder + "/idcard-query/settings.ini";
}

SettingsProblem Settings::checkValues(const std::string& appCode, const std::string& baseAddress) {
  SettingsProblem problem;
  problem.key = SettingsKey::AppCode;
  if (appCode.empty()) {
    problem.fault = SettingsFault::KeyMissing;
    return problem;
  }
  if (!isPrintableAscii(appCode)) {
    problem.fault = SettingsFault::CodeNotPrintable;
    return problem;
  }
  problem.key = SettingsKey::BaseAddress;
  if (baseAddress.empty()) {
    problem.fault = SettingsFault::KeyMissing;
    return problem;
  }
  problem.fault = baseAddressFault(withoutTrailingSlashes(baseAddress));
  if (problem.isNone()) problem.key = SettingsKey::None;
  return problem;
}

Settings Settings::read(const std::string& path) {
  Settings settings;
  FileContent file = readSettingsFile(path);
  if (!file.problem.isNone()) {
    settings.problem_ = std::move(file.problem);
    settings.problem_.file = path;
    return settings;
  }
  const IniValues values = parseIni(file.bytes);
  SettingsProblem problem =
      checkValues(values.appCode.value_or(""), values.baseAddress.value_or(""));
  if (!problem.isNone()) {
    problem.file = path;
    settings.problem_ = std::move(problem);
    return settings;
  }
  settings.appCode_ = Text(*values.appCode);
  settings.baseAddress_ = Text(withoutTrailingSlashes(*values.baseAddress));
  settings.readableByOthers_ = file.readableByOthers;
  return settings;
}

SettingsProblem Settings::write(const std::string& path, const std::string& appCode,
                                const std::string& baseAddress) {
  SettingsProblem problem = checkValues(appCode, baseAddress);
  if (!problem.isNone()) {
    problem.file = path;
    return problem;
  }
  const std::string folder = folderOf(path);
  std::vector<std::string> made;
  if (!makePrivateFolders(folder, made)) {
    const int error = errno;
    removeFolders(made);
    return notSaved(path, std::strerror(error));
  }
  // The same trust as read() gives the file, for the entry of the user's own about to be made.
  const std::string realFolder = realPathOf(folder);
  problem = realFolder.empty() ? notSaved(path, std::strerror(errno))
                               : folderChainFault(realFolder, geteuid());
  if (!problem.isNone()) {
    removeFolders(made);
    problem.file = path;
    return problem;
  }
  const std::string content =
      "[service]\nappCode = " + quotedForReading(appCode) +
      "\nbaseAddress = " + quotedForReading(withoutTrailingSlashes(baseAddress)) + "\n";
  // mkstemp makes the file with mode 0600, so the code is never readable by others.
  std::string temporary = folder + "/.settings.ini.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    const int error = errno;
    removeFolders(made);
    return notSaved(path, std::strerror(error));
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
    return notSaved(path, std::strerror(error));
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
