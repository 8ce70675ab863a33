#include "app/settings/ServiceAddress.h"

#include "text/Ascii.h"
#include "web/Url.h"

namespace idq {
namespace {

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A letter, then letters, digits, "+", "-" or ".", then "://", as a URL's scheme is written.
bool startsWithScheme(std::string_view address) {
  const auto end = address.find("://");
  if (end == 0 || end == std::string_view::npos) return false;
  const auto isLetter = [](char c) { return ascii::toLower(c) >= 'a' && ascii::toLower(c) <= 'z'; };
  if (!isLetter(address.front())) return false;
  for (const char c : address.substr(0, end)) {
    if (!isLetter(c) && !ascii::isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool isPrintableAscii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

SettingsFault serviceAddressFault(const std::string& address) {
  if (!isPrintableAscii(address)) return SettingsFault::AddressNotAscii;
  constexpr std::string_view https = "https://";
  constexpr std::string_view http = "http://";
  const bool secure = ascii::startsWithIgnoringCase(address, https);
  if (!secure && !ascii::startsWithIgnoringCase(address, http)) {
    return startsWithScheme(address) ? SettingsFault::AddressScheme
                                     : SettingsFault::AddressNoScheme;
  }
  const std::string_view authority =
      std::string_view(address).substr(secure ? https.size() : http.size());
  if (authority.empty()) return SettingsFault::AddressNoHost;
  if (authority.find('@') != std::string_view::npos) return SettingsFault::AddressUserName;
  if (authority.find('?') != std::string_view::npos) return SettingsFault::AddressQuery;
  if (authority.find('#') != std::string_view::npos) return SettingsFault::AddressFragment;
  if (authority.find('/') != std::string_view::npos) return SettingsFault::AddressPath;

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

std::string withoutTrailingSlashes(std::string address) {
  const std::size_t schemeEnd = address.find("://");
  const std::size_t keep = schemeEnd == std::string::npos ? 1 : schemeEnd + 3;
  while (address.size() > keep && address.back() == '/') address.pop_back();
  return address;
}

}  // namespace idq
