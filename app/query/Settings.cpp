#include "app/query/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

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
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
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

bool folderOpenToOthers(const std::string& folder) {
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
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

// Reads through a descriptor that is checked first: a FIFO, a device or a huge file is
// refused before a byte is read, and nothing blocks.
FileContent readSettingsFile(const std::string& path) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    return errno == ENOENT ? refused(SettingsFault::Missing)
                           : refused(SettingsFault::Unreadable, std::strerror(errno));
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0)
    return refused(SettingsFault::Unreadable, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return refused(SettingsFault::Directory);
  if (!S_ISREG(status.st_mode)) return refused(SettingsFault::NotRegularFile);
  // Whoever can change the file or its folder can send the code elsewhere, as with ssh keys.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refused(SettingsFault::OpenToOthers);
  if (const std::string folder = folderOf(path); folderOpenToOthers(folder)) {
    return refused(SettingsFault::FolderOpenToOthers, folder);
  }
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

// Each missing folder of the path made private; false when one cannot be made.
bool makePrivateFolders(const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
  const std::string parent = folderOf(folder);
  if (parent != folder && !makePrivateFolders(parent)) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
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
  if (!makePrivateFolders(folder)) return notSaved(path, std::strerror(errno));
  if (folderOpenToOthers(folder)) {
    problem.fault = SettingsFault::FolderOpenToOthers;
    problem.file = path;
    problem.detail = folder;
    return problem;
  }
  const std::string content = "[service]\nappCode = " + appCode +
                              "\nbaseAddress = " + withoutTrailingSlashes(baseAddress) + "\n";
  // mkstemp makes the file with mode 0600, so the code is never readable by others.
  std::string temporary = folder + "/.settings.ini.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return notSaved(path, std::strerror(errno));
  bool written = fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; written && done < content.size();) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<std::size_t>(wrote);
  }
  written = written && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    const int why = written ? errno : error;
    unlink(temporary.c_str());
    return notSaved(path, std::strerror(why));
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
