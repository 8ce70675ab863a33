#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "app/Settings.h"

namespace idq {
namespace {

constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

class SettingsTest : public ::testing::Test {
 protected:
  std::string write(const std::string& content) {
    const std::string path = folder.filePath("settings.ini").toStdString();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }
  QTemporaryDir folder;
};

TEST_F(SettingsTest, ValidFilesGiveBothValues) {
  struct Case {
    const char* name;
    std::string content;
    const char* address;
  };
  const std::string code = kCode;
  const Case cases[] = {
      {"plain", "[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com\n",
       "https://api.example.com"},
      {"blanks, comments, CR LF, other sections",
       "; settings\r\n[other]\r\nappCode = wrong\r\n[service]\r\n# code\r\n  appCode = " + code +
           "  \r\nbaseAddress = https://api.example.com/lookup\r\n",
       "https://api.example.com/lookup"},
      {"byte order mark",
       "\xEF\xBB\xBF[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com\n",
       "https://api.example.com"},
      {"trailing slashes dropped",
       "[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com//\n",
       "https://api.example.com"},
      {"later key wins",
       "[service]\nappCode=x\nappCode=" + code + "\nbaseAddress=https://a\nbaseAddress=https://b\n",
       "https://b"},
      {"http on 127.0.0.1 with port",
       "[service]\nappCode=" + code + "\nbaseAddress=http://127.0.0.1:8080\n",
       "http://127.0.0.1:8080"},
      {"http on 127.1.2.3", "[service]\nappCode=" + code + "\nbaseAddress=http://127.1.2.3\n",
       "http://127.1.2.3"},
      {"http on localhost", "[service]\nappCode=" + code + "\nbaseAddress=http://LocalHost:99\n",
       "http://LocalHost:99"},
      {"http on ::1", "[service]\nappCode=" + code + "\nbaseAddress=http://[::1]:8080\n",
       "http://[::1]:8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = Settings::read(write(c.content));
    ASSERT_TRUE(settings.isValid()) << settings.problem();
    EXPECT_EQ(settings.appCode(), Text(kCode));
    EXPECT_EQ(settings.baseAddress(), Text(c.address));
  }
}

TEST_F(SettingsTest, FaultsNameTheFileAndKeyAndNeverTheCode) {
  struct Case {
    const char* name;
    std::string content;
    const char* key;
  };
  const std::string code = kCode;
  const std::string address = "\nbaseAddress=https://api.example.com\n";
  const Case cases[] = {
      {"empty file", "", "appCode"},
      {"keys outside [service]", "appCode=" + code + address, "appCode"},
      {"empty code", "[service]\nappCode=" + address, "appCode"},
      {"space in code", "[service]\nappCode=" + code + " x" + address, "appCode"},
      {"control byte in code", "[service]\nappCode=" + code + "\x01" + address, "appCode"},
      {"non-ASCII code", "[service]\nappCode=" + code + "\xC3\xA9" + address, "appCode"},
      {"missing address", "[service]\nappCode=" + code + "\n", "baseAddress"},
      {"empty address", "[service]\nappCode=" + code + "\nbaseAddress=\n", "baseAddress"},
      {"no scheme", "[service]\nappCode=" + code + "\nbaseAddress=api.example.com\n",
       "baseAddress"},
      {"ftp", "[service]\nappCode=" + code + "\nbaseAddress=ftp://api.example.com\n",
       "baseAddress"},
      {"http to a remote host", "[service]\nappCode=" + code + "\nbaseAddress=http://example.com\n",
       "baseAddress"},
      {"http with loopback userinfo",
       "[service]\nappCode=" + code + "\nbaseAddress=http://127.0.0.1@example.com\n",
       "baseAddress"},
      {"http to 1270.0.0.1", "[service]\nappCode=" + code + "\nbaseAddress=http://1270.0.0.1\n",
       "baseAddress"},
      {"http to localhost.example",
       "[service]\nappCode=" + code + "\nbaseAddress=http://localhost.example.com\n",
       "baseAddress"},
      {"https without host", "[service]\nappCode=" + code + "\nbaseAddress=https://\n",
       "baseAddress"},
      {"space in address", "[service]\nappCode=" + code + "\nbaseAddress=https://a b\n",
       "baseAddress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.content);
    const Settings settings = Settings::read(path);
    EXPECT_FALSE(settings.isValid());
    EXPECT_TRUE(settings.appCode().isEmpty());
    EXPECT_TRUE(settings.baseAddress().isEmpty());
    EXPECT_NE(settings.problem().find(path), std::string::npos) << settings.problem();
    EXPECT_NE(settings.problem().find(c.key), std::string::npos) << settings.problem();
    EXPECT_EQ(settings.problem().find(kCode), std::string::npos) << settings.problem();
  }
}

TEST_F(SettingsTest, MissingFileNamesTheFile) {
  const std::string path = folder.filePath("absent/settings.ini").toStdString();
  const Settings settings = Settings::read(path);
  EXPECT_FALSE(settings.isValid());
  EXPECT_NE(settings.problem().find(path), std::string::npos);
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
