// Only a settings file that nobody else can change is read, and only a regular one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/Settings.h"
#include "tests/settings/SettingsFolderTest.h"

namespace idq {
namespace {

using TrustedFileTest = SettingsFolderTest;

// Whoever may change the file or its folder could send the code elsewhere.
TEST_F(TrustedFileTest, FilesOthersMayChangeAreRefusedAndFilesOthersMayReadAreNoted) {
  // Both keys are present and well formed, so a fault in a row below can come from the permissions
  // alone.
  const std::string content =
      "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://api.example.com\n";
  const struct {
    const char* name;
    mode_t file;
    mode_t folder;
    SettingsFault fault;
    // The refused rows expect false because their files give others no read bit: 0620 and 0602 set
    // the write bit alone.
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
    // The folder gets its mode after the file is written, and 0700 again straight after the read,
    // so the next row starts from a private folder. chmod sets the bits exactly, where a mode
    // given at creation would be cut by the umask.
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
TEST_F(TrustedFileTest, OnlyARegularFileOfAtMost64KiBIsRead) {
  const std::string base = folder.path();
  const std::string fifo = base + "/fifo.ini";
  // Opening a FIFO for reading blocks until a writer comes, unless the open is non-blocking. No
  // writer comes here, so a plain open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = base + "/zero.ini";
  // The link leads to a device whose data has no end. NotRegularFile is expected for it, so the
  // kind is judged by the target and not by the link.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string sparse = base + "/sparse.ini";
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length to 100 GiB without writing data, so a file system with sparse
    // files stores next to nothing.
    ASSERT_EQ(ftruncate(fd, 100LL << 30), 0);
    close(fd);
  }
  const std::string large = base + "/large.ini";
  {
    // The 65,536 semicolons are 64 KiB by themselves, so the lines before them put the file just
    // over the limit. The unnamed stream closes at the end of the statement, before the mode is
    // set and the file is read.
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

TEST_F(TrustedFileTest, MissingFileNamesTheFile) {
  // The test makes neither the folder nor the file, so a path whose folder does not exist counts
  // as a missing file too.
  const std::string path = folder.filePath("absent/settings.ini");
  const Settings settings = Settings::read(path);
  EXPECT_FALSE(settings.isValid());
  EXPECT_EQ(settings.problem().fault, SettingsFault::Missing);
  EXPECT_EQ(settings.problem().file, path);
}

// The real file, its folder and every folder above it must be beyond others' reach: whoever
// can change one of them can send the code elsewhere.
TEST_F(TrustedFileTest, OnlyAFileNobodyElseCanChangeIsTrusted) {
  const std::string content =
      "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://api.example.com\n";
  // Giving a file to another user takes root. Without it the ownership rows are skipped and the
  // others still run.
  const bool root = geteuid() == 0;
  constexpr uid_t kOther = 65534;
  const std::string base = folder.path();
  // Folders of every kind, each holding a private settings.ini.
  const auto privateFile = [&](const std::string& where, mode_t mode) {
    // Missing parents are made as well, but the mode below goes to the last folder alone; a parent
    // keeps what the umask left until it gets a chmod of its own.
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
  // The folder inside stays 0700, but whoever may write to its parent can rename it and put
  // another in its place.
  chmod((base + "/open-parent").c_str(), 0777);
  const std::string underSticky = privateFile(base + "/sticky-parent/private", 0700);
  // With the sticky bit an entry can be renamed or removed just by its owner, the folder's owner
  // or root, so write access to the folder is not enough to swap the file.
  chmod((base + "/sticky-parent").c_str(), 01777);
  const std::string inSticky = privateFile(base + "/sticky", 01777);
  const std::string linkFolder = base + "/links";
  mkdir(linkFolder.c_str(), 0700);
  const std::string linkToOpen = linkFolder + "/to-open.ini";
  ASSERT_EQ(symlink(open.c_str(), linkToOpen.c_str()), 0);
  const std::string linkToSafe = linkFolder + "/to-safe.ini";
  ASSERT_EQ(symlink(safe.c_str(), linkToSafe.c_str()), 0);
  const std::string linkInOpen = base + "/open/to-safe.ini";
  // The reverse of linkToOpen: the target is private, but the link itself could be replaced. The
  // two links together require a check of the link's folder and of the target's folder.
  ASSERT_EQ(symlink(safe.c_str(), linkInOpen.c_str()), 0);
  const std::string others = privateFile(base + "/others-file", 0700);
  const std::string othersFolder = privateFile(base + "/others-folder", 0700);
  const std::string othersAbove = privateFile(base + "/others-above/private", 0700);
  if (root) {
    // Each call changes one owner, that of the file, of its folder or of the folder above, so each
    // row has a single cause.
    ASSERT_EQ(chown(others.c_str(), kOther, kOther), 0);
    ASSERT_EQ(chown((base + "/others-folder").c_str(), kOther, kOther), 0);
    ASSERT_EQ(chown((base + "/others-above").c_str(), kOther, kOther), 0);
  }
  const struct {
    const char* name;
    const std::string& path;
    SettingsFault fault;
    // The folder that breaks the rule, which may be the one a link leads to or one further up;
    // empty when the file itself is at fault or nothing is.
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
    // On a fault this is the path given to read, so for a link it is the link's own path and not
    // its target.
    EXPECT_EQ(settings.problem().file, row.fault == SettingsFault::None ? "" : row.path);
    EXPECT_EQ(settings.isValid(), row.fault == SettingsFault::None);
    // A refused file yields no code, although its content is well formed.
    EXPECT_EQ(settings.appCode().isEmpty(), row.fault != SettingsFault::None);
  }
}

}  // namespace
}  // namespace idq
