// The settings are saved as a secret is saved, or not at all: nothing is left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings/Settings.h"
#include "tests/settings/SettingsFolderTest.h"

namespace idq {
namespace {

using PrivateSaveTest = SettingsFolderTest;

// Saved as a careful program saves a secret: a private new folder, a private file renamed into
// place, the two keys and nothing else; read back, it passes every check.
TEST_F(PrivateSaveTest, WriteMakesAPrivateFileThatReadsBack) {
  const std::string folderPath = folder.filePath("new/idcard-query");
  const std::string path = folderPath + "/settings.ini";
  const SettingsProblem problem = Settings::write(path, kCode, "http://127.0.0.1:8080/");
  ASSERT_TRUE(problem.isNone()) << static_cast<int>(problem.fault);

  struct stat status {};
  ASSERT_EQ(stat(folderPath.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(folder.filePath("new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::ifstream in(path);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "[service]\nappCode = " + std::string(kCode) +
                         "\nbaseAddress = http://127.0.0.1:8080\n");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folderPath)) {
    static_cast<void>(entry);
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";

  const Settings settings = Settings::read(path);
  EXPECT_TRUE(settings.isValid());
  EXPECT_FALSE(settings.readableByOthers());
  EXPECT_EQ(settings.appCode(), Text(kCode));
  EXPECT_EQ(settings.baseAddress(), Text("http://127.0.0.1:8080"));
}

TEST_F(PrivateSaveTest, WriteRefusesWhatTheReadWouldRefuse) {
  const struct {
    const char* name;
    const char* code;
    const char* address;
    SettingsFault fault;
    mode_t folderMode;
  } rows[] = {
      {"no code", "", "https://a.example", SettingsFault::KeyMissing, 0700},
      {"a code with a space", "a b", "https://a.example", SettingsFault::CodeNotPrintable, 0700},
      {"plain http to a remote host", kCode, "http://a.example", SettingsFault::AddressPlainHttp,
       0700},
      {"a user name", kCode, "http://x@127.0.0.1", SettingsFault::AddressUserName, 0700},
      {"a folder others may change", kCode, "https://a.example", SettingsFault::FolderOpenToOthers,
       0770},
  };
  const std::string folderPath = folder.filePath("existing");
  ASSERT_EQ(mkdir(folderPath.c_str(), 0700), 0);
  const std::string path = folderPath + "/settings.ini";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    chmod(folderPath.c_str(), row.folderMode);
    EXPECT_EQ(Settings::write(path, row.code, row.address).fault, row.fault);
    EXPECT_EQ(Settings::checkValues(row.code, row.address).fault,
              row.folderMode == 0700 ? row.fault : SettingsFault::None);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "something was written";
  }
  chmod(folderPath.c_str(), 0700);
}

TEST_F(PrivateSaveTest, WriteTrustsItsFolderAsTheReadDoesAndMakesNothingElse) {
  const std::string base = folder.path();
  mkdir((base + "/open").c_str(), 0777);
  chmod((base + "/open").c_str(), 0777);
  mkdir((base + "/sticky").c_str(), 0777);
  chmod((base + "/sticky").c_str(), 01777);
  const struct {
    const char* name;
    std::string path;
    SettingsFault fault;
    std::string folderAtFault;
  } rows[] = {
      {"a new folder in a parent anyone may write", base + "/open/idcard-query/settings.ini",
       SettingsFault::FolderOpenToOthers, base + "/open"},
      {"a folder anyone may write", base + "/open/settings.ini", SettingsFault::FolderOpenToOthers,
       base + "/open"},
      {"a new folder in a sticky parent", base + "/sticky/idcard-query/settings.ini",
       SettingsFault::None, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SettingsProblem problem = Settings::write(row.path, kCode, "https://a.example");
    EXPECT_EQ(problem.fault, row.fault);
    EXPECT_EQ(problem.detail, row.folderAtFault);
    if (row.fault == SettingsFault::None) {
      EXPECT_TRUE(Settings::read(row.path).isValid());
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(base + "/open")) << "something was written";
    }
  }
}

// A save that the system cuts short, here by a file-size limit that would otherwise end the
// program by SIGXFSZ, says why and leaves neither a temporary file nor a new folder.
TEST_F(PrivateSaveTest, ASaveCutShortLeavesNothingBehind) {
  const std::string path = folder.filePath("new/idcard-query/settings.ini");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{40, 40};
      setrlimit(RLIMIT_FSIZE, &limit);
      const SettingsProblem problem = Settings::write(path, kCode, "https://api.example.com");
      const bool said = problem.fault == SettingsFault::NotSaved && problem.file == path &&
                        problem.detail == std::strerror(EFBIG);
      _exit(said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the problem does not say the file grew too large";
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "something was left behind";
  }
  // An existing folder and file stay as they were.
  ASSERT_TRUE(Settings::write(path, kCode, "https://old.example").isNone());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{40, 40};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(Settings::write(path, kCode, "https://new.example").isNone() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Settings::read(path).baseAddress(), Text("https://old.example"));
  int entries = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.filePath("new/idcard-query"))) {
    static_cast<void>(entry);
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

}  // namespace
}  // namespace idq
