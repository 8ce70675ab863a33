// The URL parts and the cookie texts on arbitrary bytes: no crash, the path starts with "/",
// and a merged cookie list holds no deleted cookie and no exact repeat.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "text/TextOps.h"
#include "web/HeaderText.h"
#include "web/Url.h"

namespace {

using idq::Text;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

void checkMerged(const Text& merged) {
  std::set<std::string> seen;
  for (const Text& item : idq::split(merged, "; ")) {
    check(!idq::equals(idq::right(item, 8), "=deleted"), "no deleted cookie");
    check(seen.insert(item.bytes()).second, "no exact repeat");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Split at the first zero byte: before it the sent cookies, after it the answer's headers.
  const std::size_t cut = input.find('\0');
  const Text first(input.substr(0, cut));
  const Text second(cut == std::string::npos ? std::string() : input.substr(cut + 1));

  check(idq::equals(idq::left(idq::UrlPath(first), 1), "/"), "the path starts with /");
  static_cast<void>(idq::UrlHost(first, idq::PortInHost::Keep));
  static_cast<void>(idq::UrlPort(first));
  static_cast<void>(idq::ValueAfterColon(first));
  static_cast<void>(idq::TextBetween(second, first, "\r\n"));

  Text sent = first;
  Text answer = idq::GatherAnswerCookies(second);
  const Text merged = idq::MergeCookies(sent, answer);
  check(merged == sent, "the sent list receives the merged list");
  checkMerged(merged);
  return 0;
}
