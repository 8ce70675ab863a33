#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/settings/Settings.h"
#include "tests/kit/TemporaryFolder.h"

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
  kit::TemporaryFolder folder;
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
    ASSERT_TRUE(settings.isValid()) << static_cast<int>(settings.problem().fault);
    EXPECT_EQ(settings.appCode(), Text(kCode));
    EXPECT_EQ(settings.baseAddress(), Text(c.address));
  }
}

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

TEST_F(SettingsTest, FaultsNameTheRealFault) {
  const struct {
    const char* name;
    std::string content;
    SettingsFault expected;
  } rows[] = {
      {"scheme alone", "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://\n",
       SettingsFault::AddressNoHost},
      {"UTF-16 with its mark", std::string("\xFF\xFE[\0s\0e\0r\0v\0i\0c\0e\0]\0\n\0", 22),
       SettingsFault::Utf16},
      {"UTF-16 without a mark", std::string("[\0s\0e\0r\0v\0i\0c\0e\0]\0", 18),
       SettingsFault::Utf16},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Settings settings = Settings::read(write(row.content));
    EXPECT_FALSE(settings.isValid());
    EXPECT_EQ(settings.problem().fault, row.expected);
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
    SettingsFault fault;
    bool readableByOthers;
  } rows[] = {
      {"private", 0600, 0700, SettingsFault::None, false},
      {"read-only for the owner", 0400, 0700, SettingsFault::None, false},
      {"readable by all", 0644, 0755, SettingsFault::None, true},
      {"readable by the group", 0640, 0750, SettingsFault::None, true},
      {"writable by the group", 0620, 0700, SettingsFault::OpenToOthers, false},
      {"writable by all", 0602, 0700, SettingsFault::OpenToOthers, false},
      {"folder writable by the group", 0600, 0770, SettingsFault::FolderOpenToOthers, false},
      {"folder writable by all", 0600, 0703, SettingsFault::FolderOpenToOthers, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = write(content, row.file);
    chmod(folder.path().c_str(), row.folder);
    const Settings settings = Settings::read(path);
    chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(settings.problem().fault, row.fault);
    EXPECT_EQ(settings.readableByOthers(), row.readableByOthers);
    if (row.fault == SettingsFault::FolderOpenToOthers) {
      EXPECT_EQ(settings.problem().detail, folder.path());
    }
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
    SettingsFault expected;
  } rows[] = {
      {fifo, SettingsFault::NotRegularFile}, {zero, SettingsFault::NotRegularFile},
      {sparse, SettingsFault::TooLarge},     {large, SettingsFault::TooLarge},
      {directory, SettingsFault::Directory},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const Settings settings = Settings::read(row.path);
    EXPECT_FALSE(settings.isValid());
    EXPECT_EQ(settings.problem().fault, row.expected);
    EXPECT_EQ(settings.problem().file, row.path);
  }
  unlink(sparse.c_str());
}

TEST_F(SettingsTest, MissingFileNamesTheFile) {
  const std::string path = folder.filePath("absent/settings.ini");
  const Settings settings = Settings::read(path);
  EXPECT_FALSE(settings.isValid());
  EXPECT_EQ(settings.problem().fault, SettingsFault::Missing);
  EXPECT_EQ(settings.problem().file, path);
}

// Saved as a careful program saves a secret: a private new folder, a private file renamed into
// place, the two keys and nothing else; read back, it passes every check.
TEST_F(SettingsTest, WriteMakesAPrivateFileThatReadsBack) {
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

TEST_F(SettingsTest, WriteRefusesWhatTheReadWouldRefuse) {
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

// The real file, its folder and every folder above it must be beyond others' reach: whoever
// can change one of them can send the code elsewhere.
TEST_F(SettingsTest, OnlyAFileNobodyElseCanChangeIsTrusted) {
  const std::string content =
      "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://api.example.com\n";
  const bool root = geteuid() == 0;
  constexpr uid_t kOther = 65534;
  const std::string base = folder.path();
  // Folders of every kind, each holding a private settings.ini.
  const auto privateFile = [&](const std::string& where, mode_t mode) {
    std::filesystem::create_directories(where);
    chmod(where.c_str(), mode);
    const std::string path = where + "/settings.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    chmod(path.c_str(), 0600);
    return path;
  };
  const std::string open = privateFile(base + "/open", 0777);
  const std::string safe = privateFile(base + "/safe", 0700);
  const std::string underOpen = privateFile(base + "/open-parent/private", 0700);
  chmod((base + "/open-parent").c_str(), 0777);
  const std::string underSticky = privateFile(base + "/sticky-parent/private", 0700);
  chmod((base + "/sticky-parent").c_str(), 01777);
  const std::string inSticky = privateFile(base + "/sticky", 01777);
  const std::string linkFolder = base + "/links";
  mkdir(linkFolder.c_str(), 0700);
  const std::string linkToOpen = linkFolder + "/to-open.ini";
  ASSERT_EQ(symlink(open.c_str(), linkToOpen.c_str()), 0);
  const std::string linkToSafe = linkFolder + "/to-safe.ini";
  ASSERT_EQ(symlink(safe.c_str(), linkToSafe.c_str()), 0);
  const std::string linkInOpen = base + "/open/to-safe.ini";
  ASSERT_EQ(symlink(safe.c_str(), linkInOpen.c_str()), 0);
  const std::string others = privateFile(base + "/others-file", 0700);
  const std::string othersFolder = privateFile(base + "/others-folder", 0700);
  const std::string othersAbove = privateFile(base + "/others-above/private", 0700);
  if (root) {
    ASSERT_EQ(chown(others.c_str(), kOther, kOther), 0);
    ASSERT_EQ(chown((base + "/others-folder").c_str(), kOther, kOther), 0);
    ASSERT_EQ(chown((base + "/others-above").c_str(), kOther, kOther), 0);
  }
  const struct {
    const char* name;
    const std::string& path;
    SettingsFault fault;
    std::string folderAtFault;
    bool needsRoot;
  } rows[] = {
      {"a private file in a private folder", safe, SettingsFault::None, "", false},
      {"a file in a folder anyone may write", open, SettingsFault::FolderOpenToOthers,
       base + "/open", false},
      {"a private folder in a parent anyone may write", underOpen,
       SettingsFault::FolderOpenToOthers, base + "/open-parent", false},
      {"a private folder in a sticky parent", underSticky, SettingsFault::None, "", false},
      {"a file of one's own in a sticky folder", inSticky, SettingsFault::None, "", false},
      {"a link into a folder anyone may write", linkToOpen, SettingsFault::FolderOpenToOthers,
       base + "/open", false},
      {"a link into a private folder", linkToSafe, SettingsFault::None, "", false},
      {"a link in a folder anyone may write", linkInOpen, SettingsFault::FolderOpenToOthers,
       base + "/open", false},
      {"a file of another user", others, SettingsFault::OwnedByOthers, "", true},
      {"a folder of another user", othersFolder, SettingsFault::FolderOwnedByOthers,
       base + "/others-folder", true},
      {"a folder above of another user", othersAbove, SettingsFault::FolderOwnedByOthers,
       base + "/others-above", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.needsRoot && !root) continue;
    const Settings settings = Settings::read(row.path);
    EXPECT_EQ(settings.problem().fault, row.fault);
    EXPECT_EQ(settings.problem().detail, row.folderAtFault);
    EXPECT_EQ(settings.problem().file, row.fault == SettingsFault::None ? "" : row.path);
    EXPECT_EQ(settings.isValid(), row.fault == SettingsFault::None);
    EXPECT_EQ(settings.appCode().isEmpty(), row.fault != SettingsFault::None);
  }
}

TEST_F(SettingsTest, WriteTrustsItsFolderAsTheReadDoesAndMakesNothingElse) {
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

// Saving and reading are one rule: every value that may be saved reads back byte for byte, and
// what may not be saved is refused by the same check as the dialog's.
TEST_F(SettingsTest, EveryPrintableCharacterReadsBackAsWritten) {
  const std::string path = folder.filePath("settings.ini");
  int saved = 0;
  for (char c = 0x21; c <= 0x7E; ++c) {
    const std::string one(1, c);
    const std::string codes[] = {one,        one + one, one + "Q1" + one, "Q" + one + "1",
                                 one + "Q1", "Q1" + one};
    const std::string addresses[] = {"https://a" + one + "b", "https://a" + one,
                                     "http://127.0.0.1:8" + one, one + "https://a" + one};
    for (const std::string& code : codes) {
      for (const std::string& address : addresses) {
        SCOPED_TRACE(code + " " + address);
        const SettingsProblem problem = Settings::write(path, code, address);
        EXPECT_EQ(problem.fault, Settings::checkValues(code, address).fault);
        if (!problem.isNone()) continue;
        ++saved;
        const Settings settings = Settings::read(path);
        ASSERT_TRUE(settings.isValid()) << static_cast<int>(settings.problem().fault);
        EXPECT_EQ(settings.appCode(), Text(code));
        std::string expected = address;
        while (expected.back() == '/') expected.pop_back();
        EXPECT_EQ(settings.baseAddress(), Text(expected));
      }
    }
  }
  EXPECT_GT(saved, 94 * 6);
  // The case the eye catches: a code in double quotes.
  ASSERT_TRUE(Settings::write(path, "\"Q1\"", "https://a.example").isNone());
  EXPECT_EQ(Settings::read(path).appCode(), Text("\"Q1\""));
}

// A save that the system cuts short, here by a file-size limit that would otherwise end the
// program by SIGXFSZ, says why and leaves neither a temporary file nor a new folder.
TEST_F(SettingsTest, ASaveCutShortLeavesNothingBehind) {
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
