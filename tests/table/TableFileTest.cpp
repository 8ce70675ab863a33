/*
 * Covers what reading depends on outside the table content: files that cannot be opened or are too
 * large, a pipe in place of a regular file, and the temporary file a workbook may need. Each test
 * makes its own files or pipe, and the last one changes TMPDIR for the length of a single call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/table/Table.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/table/TableCells.h"

namespace idq {
namespace {

TEST(TableFile, FaultsOfTheFileItself) {
  const kit::TemporaryFolder folder;
  // A sparse file: its size is past the limit without the bytes on disk.
  const std::string large = folder.filePath("large.csv");
  const int descriptor = ::open(large.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(descriptor, 0);
  // Sets the length to 268,435,457 bytes, one past 256 MiB.
  ASSERT_EQ(::ftruncate(descriptor, (off_t{256} << 20) + 1), 0);
  ::close(descriptor);
  const std::string unreadable = folder.filePath("unreadable.csv");
  // Mode 0000 bars later opens, but the descriptor from creation is valid, so closing it gives 0.
  // Had the open failed, closing -1 would fail the assertion.
  ASSERT_EQ(::close(::open(unreadable.c_str(), O_WRONLY | O_CREAT, 0000)), 0);

  struct Row {
    const char* name;
    std::string path;
    TableFault fault;
  };
  const Row rows[] = {
      {"missing", folder.filePath("missing.csv"), TableFault::CannotRead},
      {"a folder", folder.path(), TableFault::CannotRead},
      {"past the size limit", large, TableFault::TooLarge},
      {"empty name", "", TableFault::CannotRead},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TableRead read = readTableFile(row.path, "");
    EXPECT_EQ(read.fault, row.fault);
    EXPECT_TRUE(read.table.rows.empty());
  }
  // Root reads any file, whatever its mode says.
  if (geteuid() != 0) {
    EXPECT_EQ(readTableFile(unreadable, "").fault, TableFault::CannotRead);
  }
}

TEST(TableFile, PipeIsReadWhole) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string content = "a,b\n1,2\n";
  // Eight bytes fit the pipe's buffer, so the write does not block without a reader. The write end
  // is closed before reading, as the reader would otherwise wait for an end that does not come.
  ASSERT_EQ(::write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(ends[1]);
  // /dev/fd names the read end as a path. A pipe has no file size to go by and cannot be rewound.
  const TableRead read = readTableFile("/dev/fd/" + std::to_string(ends[0]), "");
  ::close(ends[0]);
  EXPECT_EQ(read.fault, TableFault::None);
  EXPECT_EQ(testing::describe(read.table.rows),
            (testing::Described{{"T:a", "T:b"}, {"T:1", "T:2"}}));
}

TEST(TableFile, WorkbookBytesLeaveNoTemporaryFile) {
  const kit::TemporaryFolder folder;
  const char* before = getenv("TMPDIR");
  // Copied, because setenv() may invalidate the pointer from getenv().
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", folder.path().c_str(), 1);
  const TableRead read = readTableBytes(kit::readFile(IDQ_TABLE_FIXTURES "/people.xls"), "备注");
  // Restored before the checks. A variable that was unset is removed again, which differs from
  // setting it to an empty string.
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(read.fault, TableFault::None);
  EXPECT_EQ(read.kind, TableKind::Xls);
  EXPECT_EQ(read.table.sheet, "备注");
  // TMPDIR pointed at this folder during the read, so a leftover would show here.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace idq
