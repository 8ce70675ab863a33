#include "app/query/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
constexpr std::string_view kFileRules =
    "; it must hold a [service] section with the keys appCode and baseAddress";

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
  std::string fault;    // why the file cannot be used, after the file's name
  std::string warning;  // a note about a usable file, after the file's name
};

// Reads through a descriptor that is checked first: a FIFO, a device or a huge file is
// refused before a byte is read, and nothing blocks.
FileContent readSettingsFile(const std::string& path) {
  FileContent file;
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    file.fault = errno == ENOENT ? std::string("is missing") + std::string(kFileRules)
                                 : std::string("cannot be read: ") + std::strerror(errno);
    return file;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    file.fault = std::string("cannot be read: ") + std::strerror(errno);
    return file;
  }
  if (S_ISDIR(status.st_mode)) {
    file.fault = "is a directory";
    return file;
  }
  if (!S_ISREG(status.st_mode)) {
    file.fault = "is not a regular file";
    return file;
  }
  // Whoever can change the file or its folder can send the code elsewhere, as with ssh keys.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    file.fault = "can be changed by other users; make it private with chmod 600";
    return file;
  }
  struct stat folder {};
  if (stat(folderOf(path).c_str(), &folder) == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    file.fault = "is in a folder that other users can change; make it private with chmod 700 " +
                 folderOf(path);
    return file;
  }
  if (status.st_size > Settings::kMaxFileBytes) {
    file.fault = "is larger than 64 KiB";
    return file;
  }
  // One byte more than allowed tells a file that grew since fstat.
  std::string bytes(static_cast<std::size_t>(Settings::kMaxFileBytes) + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.fault = std::string("cannot be read: ") + std::strerror(errno);
      return file;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > static_cast<std::size_t>(Settings::kMaxFileBytes)) {
    file.fault = "is larger than 64 KiB";
    return file;
  }
  bytes.resize(filled);
  if (looksLikeUtf16(bytes)) {
    file.fault = "is in UTF-16, not UTF-8 or ASCII; save it as UTF-8";
    return file;
  }
  if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    file.warning =
        "can be read by other users, and it holds the application code; make it "
        "private with chmod 600";
  }
  file.bytes = std::move(bytes);
  return file;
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

std::string Settings::checkBaseAddress(const std::string& address) {
  if (!isPrintableAscii(address)) return "must be plain ASCII with no spaces";
  constexpr std::string_view https = "https://";
  constexpr std::string_view http = "http://";
  const bool secure = ascii::startsWithIgnoringCase(address, https);
  if (!secure && !ascii::startsWithIgnoringCase(address, http)) return "must start with https://";
  const std::string_view authority = std::string_view(address).substr(secure ? 8 : 7);
  if (authority.empty()) return "has no host after the scheme";
  if (authority.find('@') != std::string_view::npos) return "must not hold a user name (\"@\")";
  if (authority.find('?') != std::string_view::npos) return "must not hold a query (\"?\")";
  if (authority.find('#') != std::string_view::npos) return "must not hold a fragment (\"#\")";
  if (authority.find('/') != std::string_view::npos) {
    return "must not hold a path: only the scheme, the host and a port";
  }

  // The host and port the request will use, found the way the request finds them.
  const Text text(address);
  const UrlEndpoint endpoint = UrlEndpointOf(text);
  if (endpoint.host.isEmpty()) return "has no host after the scheme";
  const Text hostWithPort = UrlHost(text, PortInHost::Keep);
  const std::string_view portSuffix =
      hostWithPort.view().substr(static_cast<std::size_t>(endpoint.host.length()));
  if (!portSuffix.empty()) {
    const std::string_view digits = portSuffix.substr(1);
    if (portSuffix.front() != ':' || !isDigits(digits) || digits.size() > 5 || endpoint.port < 1 ||
        endpoint.port > 65535) {
      return "has a port that is not a number from 1 to 65535";
    }
  }
  if (!IsPlainHost(endpoint.host)) {
    return "has a host that is neither a name of letters, digits, \"-\" and \".\" nor a "
           "bracketed IPv6 address";
  }
  if (!endpoint.secure && !IsLoopbackHost(endpoint.host)) {
    return "must start with https:// (plain http:// is only allowed for 127.0.0.1, [::1] or "
           "localhost)";
  }
  return {};
}

Settings Settings::read(const std::string& path) {
  Settings settings;
  const std::string where = "settings file " + path;
  FileContent file = readSettingsFile(path);
  if (!file.fault.empty()) {
    settings.problem_ = where + " " + file.fault;
    return settings;
  }
  const IniValues values = parseIni(file.bytes);
  auto fault = [&](std::string_view key, const std::string& why) {
    settings.problem_ = where + ": key " + std::string(key) + " in [service] " + why;
  };

  if (!values.appCode || values.appCode->empty()) {
    fault(kAppCodeKey, "is missing or empty");
  } else if (!isPrintableAscii(*values.appCode)) {
    fault(kAppCodeKey, "must be printable ASCII with no spaces");
  } else if (!values.baseAddress || values.baseAddress->empty()) {
    fault(kBaseAddressKey, "is missing or empty");
  } else {
    std::string address = *values.baseAddress;
    // Trailing "/" characters go, but never into the scheme's own "//".
    const std::size_t schemeEnd = address.find("://");
    const std::size_t keep = schemeEnd == std::string::npos ? 1 : schemeEnd + 3;
    while (address.size() > keep && address.back() == '/') address.pop_back();
    if (const std::string why = checkBaseAddress(address); !why.empty()) {
      fault(kBaseAddressKey, why);
    } else {
      settings.appCode_ = Text(*values.appCode);
      settings.baseAddress_ = Text(std::move(address));
      if (!file.warning.empty()) settings.warning_ = where + " " + file.warning;
    }
  }
  return settings;
}

}  // namespace idq
