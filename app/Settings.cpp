#include "app/Settings.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

namespace idq {
namespace {

constexpr std::string_view kSection = "service";
constexpr std::string_view kAppCodeKey = "appCode";
constexpr std::string_view kBaseAddressKey = "baseAddress";

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Bytes 0x21..0x7E only: the value ends up inside a header line or a URL.
bool isPrintableAscii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `prefix` is lower case; schemes and host names compare without case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowered(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool isLoopbackIpv4(std::string_view host) {
  int parts = 0;
  int first = -1;
  std::size_t start = 0;
  while (true) {
    const auto dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    if (parts == 0) first = value;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4 && first == 127;
}

// The host of an address after its scheme: userinfo and port removed, brackets kept.
std::string_view hostOf(std::string_view afterScheme) {
  std::string_view authority = afterScheme.substr(0, afterScheme.find_first_of("/?#"));
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? std::string_view{} : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool isLoopbackHost(std::string_view host) {
  if (host.size() == 9 && startsWithIgnoringCase(host, "localhost")) return true;
  return host == "[::1]" || isLoopbackIpv4(host);
}

// Empty when the address may be used; otherwise why not.
std::string checkBaseAddress(std::string_view address) {
  if (!isPrintableAscii(address)) return "must be plain ASCII with no spaces";
  constexpr std::string_view https = "https://";
  constexpr std::string_view http = "http://";
  if (startsWithIgnoringCase(address, https)) {
    if (hostOf(address.substr(https.size())).empty()) return "has no host";
    return {};
  }
  if (startsWithIgnoringCase(address, http)) {
    const std::string_view host = hostOf(address.substr(http.size()));
    if (host.empty()) return "has no host";
    if (!isLoopbackHost(host)) {
      return "must start with https:// (plain http:// is only allowed for 127.0.0.1, ::1 or "
             "localhost)";
    }
    return {};
  }
  return "must start with https://";
}

struct IniValues {
  std::optional<std::string> appCode;
  std::optional<std::string> baseAddress;
};

// Lines of "key = value" under "[section]"; ";" and "#" start comment lines. A later key wins.
IniValues parseIni(std::istream& in) {
  IniValues values;
  std::string line;
  bool inSection = false;
  bool firstLine = true;
  while (std::getline(in, line)) {
    std::string_view view = line;
    if (firstLine && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    firstLine = false;
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    view = trimBlanks(view);
    if (view.empty() || view.front() == ';' || view.front() == '#') continue;
    if (view.front() == '[') {
      const auto close = view.find(']');
      inSection =
          close != std::string_view::npos && trimBlanks(view.substr(1, close - 1)) == kSection;
      continue;
    }
    const auto equals = view.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string_view key = trimBlanks(view.substr(0, equals));
    const std::string value(trimBlanks(view.substr(equals + 1)));
    if (key == kAppCodeKey) values.appCode = value;
    if (key == kBaseAddressKey) values.baseAddress = value;
  }
  return values;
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

Settings Settings::read(const std::string& path) {
  Settings settings;
  const std::string where = "settings file " + path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    settings.problem_ = "cannot read the " + where +
                        "; it must hold a [service] section with the keys appCode and baseAddress";
    return settings;
  }
  const IniValues values = parseIni(in);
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
    while (address.size() > 1 && address.back() == '/') address.pop_back();
    if (const std::string why = checkBaseAddress(address); !why.empty()) {
      fault(kBaseAddressKey, why);
    } else {
      settings.appCode_ = Text(*values.appCode);
      settings.baseAddress_ = Text(std::move(address));
    }
  }
  return settings;
}

}  // namespace idq
