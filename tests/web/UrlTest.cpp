/*
 * Checks how an address is taken apart into host, port and path, and how a host is then judged
 * plain or loopback. The table of addresses goes through UrlHost, UrlPort and UrlPath separately,
 * so each row shows that the pieces agree on where the host ends. Malformed addresses have fixed
 * results too, as no call here reports an error.
 */
#include <gtest/gtest.h>

#include "web/Url.h"

namespace idq {
namespace {

TEST(UrlTest, EdgeCases) {
  const struct {
    const char* name;
    Text address;
    Text host;
    Text hostWithPort;
    int port;
    Text path;
  } rows[] = {
      {"empty", "", "", "", 80, "/"},
      {"no scheme", "svc", "svc", "svc", 80, "/"},
      {"secure scheme in capitals with port and query", "HTTPS://Svc:8443/A?b=C", "svc", "svc:8443",
       8443, "/A?b=C"},
      {"lookup address", "https://id.example.com/IDcard?cardno=110101199003071234",
       "id.example.com", "id.example.com", 443, "/IDcard?cardno=110101199003071234"},
      {"secure scheme without path", "https://svc", "svc", "svc", 443, "/"},
      {"plain scheme without path", "http://svc:81", "svc", "svc:81", 81, "/"},
      {"query without slash joins the host", "http://host?x=1", "host?x=1", "host?x=1", 80, "/"},
      {"port text read as an integer", "http://q:8080x/p", "q", "q:8080x", 8080, "/p"},
      {"port without digits", "http://q:x/p", "q", "q:x", 0, "/p"},
      {"last colon gives the port", "http://q:1:2/", "q", "q:1:2", 2, "/"},
      {"plain prefix found anywhere", "see http://a.b/c", "a.b", "a.b", 80, "/c"},
      {"secure prefix only at the start", "x https://a/b", "x https", "x https:", 0, "//a/b"},
      {"default port from the first five bytes", "httpsvc/x", "httpsvc", "httpsvc", 443, "/x"},
      {"host found first inside the scheme", "http://http/x", "http", "http", 80, "//http/x"},
      {"path keeps its case and dots", "http://q/A/../B?Q", "q", "q", 80, "/A/../B?Q"},
      {"bracketed IPv6 with port", "http://[::1]:8080/x", "[::1]", "[::1]:8080", 8080, "/x"},
      {"bracketed IPv6 without port", "https://[2001:DB8::1]", "[2001:db8::1]", "[2001:db8::1]",
       443, "/"},
      {"text after the bracket is no port", "http://[::1]x/", "[::1]x", "[::1]x", 80, "/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UrlHost(row.address), row.host);
    // Keeping the port keeps its text as written, so "q:8080x" stays whole here although the
    // number read from it is 8080.
    EXPECT_EQ(UrlHost(row.address, PortInHost::Keep), row.hostWithPort);
    EXPECT_EQ(UrlPort(row.address), row.port);
    EXPECT_EQ(UrlPath(row.address), row.path);
  }
}

// Each loopback row is also a plain one. The 127 block counts only when written with four parts,
// so "127.1" is plain but not loopback, and a name must be exactly "localhost", in either case of
// letters.
TEST(UrlTest, PlainAndLoopbackHosts) {
  const struct {
    const char* host;
    bool plain;
    bool loopback;
  } rows[] = {
      {"", false, false},          {"idcard.example.com", true, false},
      {"a_b-c.d", true, false},    {"localhost", true, true},
      {"LocalHost", true, true},   {"localhost.example", true, false},
      {"127.0.0.1", true, true},   {"127.255.1.2", true, true},
      {"127.1", true, false},      {"1270.0.0.1", true, false},
      {"128.0.0.1", true, false},  {"[::1]", true, true},
      {"[::2]", true, false},      {"[::ffff:127.0.0.1]", true, false},
      {"[::1", false, false},      {"[host]", false, false},
      {"user@host", false, false}, {"host?x=1", false, false},
      {"a b", false, false},       {"h%2e", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host);
    EXPECT_EQ(IsPlainHost(Text(row.host)), row.plain);
    EXPECT_EQ(IsLoopbackHost(Text(row.host)), row.loopback);
  }
}

}  // namespace
}  // namespace idq
