#include "web/Url.h"

#include <string_view>

#include "text/TextOps.h"
#include "web/HeaderText.h"

namespace idq {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// "[" hex digits, ":" and "." "]", with at least one ":" inside.
bool isBracketedIpv6(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inside = host.substr(1, host.size() - 2);
  for (const char c : inside) {
    if (!isHexDigit(c) && c != ':' && c != '.') return false;
  }
  return inside.find(':') != std::string_view::npos;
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

// Where the port suffix of a host with port starts: the first ":", or for a bracketed host
// the ":" right after the "]"; 0 when there is none (positions are 1-based).
int portColon(const Text& hostWithPort) {
  if (equals(left(hostWithPort, 1), "[")) {
    const int close = find(hostWithPort, "]", CaseMode::Exact);
    if (close != -1 && equals(mid(hostWithPort, close + 1, 1), ":")) return close + 1;
    if (close != -1) return 0;
  }
  const int colon = find(hostWithPort, ":", CaseMode::Exact);
  return colon == -1 ? 0 : colon;
}

}  // namespace

Text UrlHost(const Text& address, PortInHost port) {
  Text lowered = toLower(address);
  if (!equals(right(lowered, 1), "/")) lowered = concat(lowered, "/");
  Text host;
  // The secure prefix counts only at the very start, the plain one anywhere.
  if (equals(left(lowered, 8), "https://")) {
    host = TextBetween(lowered, "https://", "/");
  } else {
    if (find(lowered, "http://", CaseMode::Exact) == -1) lowered = concat("http://", lowered);
    host = TextBetween(lowered, "http://", "/");
  }
  if (port == PortInHost::Drop) {
    const int colon = portColon(host);
    if (colon != 0) host = left(host, colon - 1);
  }
  return host;
}

int UrlPort(const Text& address) {
  const Text host = UrlHost(address, PortInHost::Keep);
  const bool bracketed = equals(left(host, 1), "[");
  const int colon = bracketed ? portColon(host) : findLast(host, ":", CaseMode::Exact);
  if (colon > 0) return toInteger(mid(host, colon + 1, length(host) - colon));
  return equals(left(toLower(address), 5), "https") ? 443 : 80;
}

Text UrlPath(const Text& address) {
  const int hostAt = find(address, UrlHost(address), CaseMode::IgnoreCase);
  const int slash = find(address, "/", hostAt, CaseMode::IgnoreCase);
  if (slash > 0) return mid(address, slash, length(address) - slash + 1);
  return "/";
}

UrlEndpoint UrlEndpointOf(const Text& address) {
  UrlEndpoint endpoint;
  endpoint.secure = equals(toLower(left(address, 8)), "https://");
  endpoint.host = UrlHost(address);
  endpoint.port = UrlPort(address);
  return endpoint;
}

bool IsPlainHost(const Text& host) {
  const std::string_view view = host.view();
  if (view.empty()) return false;
  if (view.front() == '[') return isBracketedIpv6(view);
  for (const char c : view) {
    if (!isNameByte(c)) return false;
  }
  return true;
}

bool IsLoopbackHost(const Text& host) {
  const std::string_view view = host.view();
  if (equals(toLower(host), "localhost")) return true;
  return view == "[::1]" || isLoopbackIpv4(view);
}

}  // namespace idq
