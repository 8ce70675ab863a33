#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/query/Settings.h"
#include "tests/support/TemporaryFolder.h"

namespace idq {
namespace {

constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

class SettingsTest : public ::testing::Test {
 protected:
  std::string write(const std::string& content, mode_t mode = 0600) {
    const std::string path = folder.filePath("settings.ini");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    chmod(path.c_str(), mode);
    return path;
  }
  support::TemporaryFolder folder;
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
           "  \r\nbaseAddress = https://api.example.com:8443\r\n",
       "https://api.example.com:8443"},
      {"lines ended by CR alone",
       "[service]\rappCode=" + code + "\rbaseAddress=https://api.example.com\r",
       "https://api.example.com"},
      {"values in double quotes",
       "[service]\nappCode = \"" + code + "\"\nbaseAddress = \"https://api.example.com\"\n",
       "https://api.example.com"},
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
      {"a path after the host",
       "[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com/lookup\n",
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

TEST_F(SettingsTest, MessagesNameTheRealFault) {
  const struct {
    const char* name;
    std::string content;
    const char* expected;
  } rows[] = {
      {"scheme alone", "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://\n",
       "no host"},
      {"UTF-16 with its mark", std::string("\xFF\xFE[\0s\0e\0r\0v\0i\0c\0e\0]\0\n\0", 22),
       "UTF-16"},
      {"UTF-16 without a mark", std::string("[\0s\0e\0r\0v\0i\0c\0e\0]\0", 18), "UTF-16"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Settings settings = Settings::read(write(row.content));
    EXPECT_FALSE(settings.isValid());
    EXPECT_NE(settings.problem().find(row.expected), std::string::npos) << settings.problem();
  }
}

// Whoever may change the file or its folder could send the code elsewhere.
TEST_F(SettingsTest, FilesOthersMayChangeAreRefusedAndFilesOthersMayReadAreNoted) {
  const std::string content =
      "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://api.example.com\n";
  const struct {
    const char* name;
    mode_t file;
    mode_t folder;
    bool valid;
    const char* note;  // in problem() when not valid, else in warning(); "" for none
  } rows[] = {
      {"private", 0600, 0700, true, ""},
      {"read-only for the owner", 0400, 0700, true, ""},
      {"readable by all", 0644, 0755, true, "read by other users"},
      {"writable by the group", 0620, 0700, false, "changed by other users"},
      {"writable by all", 0602, 0700, false, "changed by other users"},
      {"folder writable by the group", 0600, 0770, false, "folder that other users can change"},
      {"folder writable by all", 0600, 0703, false, "folder that other users can change"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = write(content, row.file);
    chmod(folder.path().c_str(), row.folder);
    const Settings settings = Settings::read(path);
    chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(settings.isValid(), row.valid) << settings.problem();
    const std::string& said = row.valid ? settings.warning() : settings.problem();
    if (*row.note == '\0') {
      EXPECT_TRUE(said.empty()) << said;
    } else {
      EXPECT_NE(said.find(row.note), std::string::npos) << said;
      EXPECT_NE(said.find(path), std::string::npos) << said;
    }
    EXPECT_EQ(said.find(kCode), std::string::npos);
  }
}

// A FIFO, a device or a huge file is refused at once, without reading it.
TEST_F(SettingsTest, OnlyARegularFileOfAtMost64KiBIsRead) {
  const std::string base = folder.path();
  const std::string fifo = base + "/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = base + "/zero.ini";
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string sparse = base + "/sparse.ini";
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100LL << 30), 0);
    close(fd);
  }
  const std::string large = base + "/large.ini";
  {
    std::ofstream(large) << "[service]\nappCode=" << kCode << "\n" << std::string(65536, ';');
    chmod(large.c_str(), 0600);
  }
  const std::string directory = base + "/directory.ini";
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  const struct {
    const std::string& path;
    const char* expected;
  } rows[] = {
      {fifo, "is not a regular file"},   {zero, "is not a regular file"},
      {sparse, "is larger than 64 KiB"}, {large, "is larger than 64 KiB"},
      {directory, "is a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const Settings settings = Settings::read(row.path);
    EXPECT_FALSE(settings.isValid());
    EXPECT_NE(settings.problem().find(row.expected), std::string::npos) << settings.problem();
    EXPECT_NE(settings.problem().find(row.path), std::string::npos) << settings.problem();
  }
  unlink(sparse.c_str());
}

TEST_F(SettingsTest, MissingFileNamesTheFile) {
  const std::string path = folder.filePath("absent/settings.ini");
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
