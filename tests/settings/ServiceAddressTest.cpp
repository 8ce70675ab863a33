// The service address as the settings file gives it: every address the check lets through
// reaches the loopback server it names, and every other one is refused before a request.
#include <gtest/gtest.h>

#include <string>

#include "app/fetch/WebLookupFetch.h"
#include "app/query/AppState.h"
#include "app/settings/Settings.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/TemporaryFolder.h"
#include "text/TextOps.h"

namespace idq {
namespace {

using kit::LoopbackServer;
using kit::okReply;

constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

// Reads a settings file, private as it must be, that holds this base address.
Settings readWith(const kit::TemporaryFolder& folder, const std::string& baseAddress) {
  return Settings::read(
      Settings::pathIn(kit::writeSettingsFile(folder.filePath("config"), kCode, baseAddress)));
}

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

TEST(ServiceAddressTest, EachAddressIsRefusedOrReachesItsLoopbackServer) {
  const struct {
    const char* address;  // PORT and PORT6 stand for the two servers' ports
    bool reaches;
  } rows[] = {
      {"http://127.0.0.1:PORT", true},
      {"HTTP://127.0.0.1:PORT/", true},
      {"http://localhost:PORT", true},
      {"http://[::1]:PORT6", true},
      // The host after the last "@" is loopback, but the request would go to the first one.
      {"http://192.0.2.1:x@127.0.0.1:PORT", false},
      {"https://evil.example:x@idcard.example.com", false},
      {"http://127.0.0.1:PORT@192.0.2.1", false},
      {"http://127.0.0.1:PORT/IDcard", false},
      {"http://127.0.0.1:PORT?x=1", false},
      {"http://127.0.0.1:PORT#x", false},
      {"https://", false},
      {"http://:PORT", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1:0", false},
      {"http://127.0.0.1:65536", false},
      {"http://127.0.0.1:PORTx", false},
      {"http://127.0.0.1:-1", false},
      {"http://127.0.0.1:PORT:PORT", false},
      {"http://[::1", false},
      {"http://[::1]x", false},
      {"http://127.1:PORT", false},
      {"http://192.0.2.1:PORT", false},
      {"http://localhost.example:PORT", false},
      {"https://a%2eb", false},
      {"https://a\\b", false},
      {"ftp://127.0.0.1:PORT", false},
      {"127.0.0.1:PORT", false},
  };
  LoopbackServer server([](const std::string&) { return okReply("{}"); });
  LoopbackServer server6([](const std::string&) { return okReply("{}"); }, nullptr,
                         LoopbackServer::Family::Ipv6);
  ASSERT_GT(server.port(), 0);
  ASSERT_GT(server6.port(), 0);
  kit::TemporaryFolder folder;
  std::size_t requestsSoFar = 0;
  for (const auto& row : rows) {
    const std::string address =
        replaced(replaced(row.address, "PORT6", std::to_string(server6.port())), "PORT",
                 std::to_string(server.port()));
    SCOPED_TRACE(address);
    const Settings settings = readWith(folder, address);
    if (!row.reaches) {
      EXPECT_FALSE(settings.isValid());
      EXPECT_EQ(settings.problem().key, SettingsKey::BaseAddress);
      continue;
    }
    ASSERT_TRUE(settings.isValid()) << static_cast<int>(settings.problem().fault);
    AppState state;
    fillConstantState(state, settings.appCode(), settings.baseAddress());
    WebLookupFetch fetch;
    const FetchResult result =
        fetch.fetch(concat(state.baseAddress, state.lookupPath, state.queryPrefix, "1"),
                    concat("Authorization:APPCODE ", settings.appCode()));
    EXPECT_EQ(result.body, Bytes("{}"));
    EXPECT_TRUE(result.failure.isEmpty()) << result.failure.c_str();
    const std::size_t requests = server.requests().size() + server6.requests().size();
    EXPECT_EQ(requests, requestsSoFar + 1);
    requestsSoFar = requests;
  }
}

}  // namespace
}  // namespace idq
