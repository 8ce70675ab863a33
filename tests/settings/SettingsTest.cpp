// The two values' checks, the read back of a save, and where the file is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/settings/Settings.h"
#include "tests/settings/SettingsFolderTest.h"

namespace idq {
namespace {

using SettingsTest = SettingsFolderTest;

TEST_F(SettingsTest, FaultsNameTheFileTheKeyAndWhatIsWrong) {
  using F = SettingsFault;
  using K = SettingsKey;
  struct Case {
    const char* name;
    std::string content;
    SettingsKey key;
    SettingsFault fault;
  };
  const std::string code = kCode;
  const std::string address = "\nbaseAddress=https://api.example.com\n";
  const std::string start = "[service]\nappCode=" + code + "\nbaseAddress=";
  const Case cases[] = {
      {"empty file", "", K::AppCode, F::KeyMissing},
      {"keys outside [service]", "appCode=" + code + address, K::AppCode, F::KeyMissing},
      {"empty code", "[service]\nappCode=" + address, K::AppCode, F::KeyMissing},
      {"space in code", "[service]\nappCode=" + code + " x" + address, K::AppCode,
       F::CodeNotPrintable},
      {"control byte in code", "[service]\nappCode=" + code + "\x01" + address, K::AppCode,
       F::CodeNotPrintable},
      {"non-ASCII code", "[service]\nappCode=" + code + "\xC3\xA9" + address, K::AppCode,
       F::CodeNotPrintable},
      {"missing address", "[service]\nappCode=" + code + "\n", K::BaseAddress, F::KeyMissing},
      {"empty address", start + "\n", K::BaseAddress, F::KeyMissing},
      {"a code over its limit",
       "[service]\nappCode=" + std::string(Settings::kMaxCodeBytes + 1, 'c') + address, K::AppCode,
       F::ValueTooLong},
      {"an address over its limit",
       start + "https://" + std::string(Settings::kMaxAddressBytes, 'a') + "\n", K::BaseAddress,
       F::ValueTooLong},
      {"no scheme", start + "api.example.com\n", K::BaseAddress, F::AddressNoScheme},
      {"no scheme, a port", start + "api.example.com:8443\n", K::BaseAddress, F::AddressNoScheme},
      {"a scheme's colon alone", start + "https:api.example.com\n", K::BaseAddress,
       F::AddressNoScheme},
      {"ftp", start + "ftp://api.example.com\n", K::BaseAddress, F::AddressScheme},
      {"a scheme of letters and digits", start + "svn+ssh://api.example.com\n", K::BaseAddress,
       F::AddressScheme},
      {"http to a remote host", start + "http://example.com\n", K::BaseAddress,
       F::AddressPlainHttp},
      {"http with loopback userinfo", start + "http://127.0.0.1@example.com\n", K::BaseAddress,
       F::AddressUserName},
      {"http to 1270.0.0.1", start + "http://1270.0.0.1\n", K::BaseAddress, F::AddressPlainHttp},
      {"http to localhost.example", start + "http://localhost.example.com\n", K::BaseAddress,
       F::AddressPlainHttp},
      {"https without host", start + "https://\n", K::BaseAddress, F::AddressNoHost},
      {"a path after the host", start + "https://api.example.com/lookup\n", K::BaseAddress,
       F::AddressPath},
      {"a query", start + "https://api.example.com?x\n", K::BaseAddress, F::AddressQuery},
      {"a fragment", start + "https://api.example.com#x\n", K::BaseAddress, F::AddressFragment},
      {"a port out of range", start + "https://api.example.com:65536\n", K::BaseAddress,
       F::AddressPort},
      {"a host of other bytes", start + "https://a%2eb\n", K::BaseAddress, F::AddressHost},
      {"space in address", start + "https://a b\n", K::BaseAddress, F::AddressNotAscii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.content);
    const Settings settings = Settings::read(path);
    EXPECT_FALSE(settings.isValid());
    EXPECT_TRUE(settings.appCode().isEmpty());
    EXPECT_TRUE(settings.baseAddress().isEmpty());
    EXPECT_EQ(settings.problem().file, path);
    EXPECT_EQ(settings.problem().key, c.key);
    EXPECT_EQ(settings.problem().fault, c.fault);
    EXPECT_EQ(settings.problem().detail.find(kCode), std::string::npos);
  }
}

// Each value may be as long as its limit and no longer, in the check, the save and the read
// alike; the longest of both saved together still fits a file that reads back.
TEST_F(SettingsTest, EachValueIsTakenUpToItsLimit) {
  const std::string host = "https://" + std::string(Settings::kMaxAddressBytes - 8, 'a');
  const struct {
    const char* name;
    std::string code;
    std::string address;
    SettingsKey key;
    SettingsFault fault;
  } rows[] = {
      {"the longest code", std::string(Settings::kMaxCodeBytes, 'c'), "https://a.example",
       SettingsKey::None, SettingsFault::None},
      {"a code a byte longer", std::string(Settings::kMaxCodeBytes + 1, 'c'), "https://a.example",
       SettingsKey::AppCode, SettingsFault::ValueTooLong},
      {"a code of nearly 64 KiB", std::string(65000, 'c'), "https://a.example",
       SettingsKey::AppCode, SettingsFault::ValueTooLong},
      {"the longest address", kCode, host, SettingsKey::None, SettingsFault::None},
      {"an address a byte longer", kCode, host + "a", SettingsKey::BaseAddress,
       SettingsFault::ValueTooLong},
      {"an address long only by its trailing slashes", kCode,
       "https://a.example" + std::string(Settings::kMaxAddressBytes, '/'), SettingsKey::BaseAddress,
       SettingsFault::ValueTooLong},
      {"both at their longest", std::string(Settings::kMaxCodeBytes, '"'), host, SettingsKey::None,
       SettingsFault::None},
  };
  const std::string path = folder.filePath("settings.ini");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SettingsProblem checked = Settings::checkValues(row.code, row.address);
    EXPECT_EQ(checked.fault, row.fault);
    EXPECT_EQ(checked.key, row.key);
    unlink(path.c_str());
    const SettingsProblem saved = Settings::write(path, row.code, row.address);
    EXPECT_EQ(saved.fault, row.fault);
    if (!saved.isNone()) {
      EXPECT_NE(access(path.c_str(), F_OK), 0) << "something was written";
      // The reader refuses the same value from a file written by hand.
      const Settings read = Settings::read(
          write("[service]\nappCode = " + row.code + "\nbaseAddress = " + row.address + "\n"));
      EXPECT_EQ(read.problem().fault, row.fault);
      EXPECT_EQ(read.problem().key, row.key);
      continue;
    }
    EXPECT_TRUE(Settings::readBack(path, row.code, row.address).isNone());
    EXPECT_EQ(Settings::read(path).appCode(), Text(row.code));
  }
}

// A save is read back as the next start will read it: the values it was given, the address
// without its trailing "/", or else what is wrong.
TEST_F(SettingsTest, ReadBackTellsWhetherTheFileHoldsTheValues) {
  const std::string path = folder.filePath("settings.ini");
  const struct {
    const char* name;
    const char* content;  // nullptr: no file
    mode_t mode;
    const char* code;
    const char* address;
    SettingsFault fault;
  } rows[] = {
      {"the values saved", "[service]\nappCode = Q1\nbaseAddress = https://a.example\n", 0600, "Q1",
       "https://a.example", SettingsFault::None},
      {"the address given with a trailing slash",
       "[service]\nappCode = Q1\nbaseAddress = https://a.example\n", 0600, "Q1",
       "https://a.example/", SettingsFault::None},
      {"another code", "[service]\nappCode = Q2\nbaseAddress = https://a.example\n", 0600, "Q1",
       "https://a.example", SettingsFault::NotReadBack},
      {"another address", "[service]\nappCode = Q1\nbaseAddress = https://b.example\n", 0600, "Q1",
       "https://a.example", SettingsFault::NotReadBack},
      {"a code the reader takes its quotes off",
       "[service]\nappCode = \"Q1\"\nbaseAddress = https://a.example\n", 0600, "\"Q1\"",
       "https://a.example", SettingsFault::NotReadBack},
      {"a file others may change", "[service]\nappCode = Q1\nbaseAddress = https://a.example\n",
       0622, "Q1", "https://a.example", SettingsFault::OpenToOthers},
      {"no file", nullptr, 0600, "Q1", "https://a.example", SettingsFault::Missing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    unlink(path.c_str());
    if (row.content != nullptr) write(row.content, row.mode);
    const SettingsProblem problem = Settings::readBack(path, row.code, row.address);
    EXPECT_EQ(problem.fault, row.fault);
    EXPECT_EQ(problem.file, row.fault == SettingsFault::None ? "" : path);
  }
}

TEST(SettingsPathTest, FollowsXdgConfigHome) {
  struct Case {
    const char* name;
    const char* config;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"set", "/tmp/cfg", "/tmp/cfg/idcard-query/settings.ini"},
      {"unset", nullptr, "/home/user/.config/idcard-query/settings.ini"},
      {"empty", "", "/home/user/.config/idcard-query/settings.ini"},
      {"relative", "cfg", "/home/user/.config/idcard-query/settings.ini"},
  };
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";
  setenv("HOME", "/home/user", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.config != nullptr) {
      setenv("XDG_CONFIG_HOME", c.config, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(Settings::defaultPath(), c.expected);
  }
  setenv("HOME", savedHome.c_str(), 1);
  if (oldConfig != nullptr) {
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace idq
