#include "web/Url.h"

#include "text/TextOps.h"
#include "web/HeaderText.h"

namespace idq {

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
    const int colon = find(host, ":", CaseMode::Exact);
    if (colon != -1) host = left(host, colon - 1);
  }
  return host;
}

int UrlPort(const Text& address) {
  const Text host = UrlHost(address, PortInHost::Keep);
  const int colon = findLast(host, ":", CaseMode::Exact);
  if (colon != -1) return toInteger(mid(host, colon + 1, length(host) - colon));
  return equals(left(toLower(address), 5), "https") ? 443 : 80;
}

Text UrlPath(const Text& address) {
  const int hostAt = find(address, UrlHost(address), CaseMode::IgnoreCase);
  const int slash = find(address, "/", hostAt, CaseMode::IgnoreCase);
  if (slash > 0) return mid(address, slash, length(address) - slash + 1);
  return "/";
}

}  // namespace idq
