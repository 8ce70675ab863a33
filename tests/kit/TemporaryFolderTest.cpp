/*
 * Checks the temporary folder through its whole life: it is made private, can be filled, goes when
 * its scope ends, differs from a second one, and ends the process when it cannot be made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/kit/TemporaryFolder.h"

namespace idq::kit {
namespace {

TEST(TemporaryFolderTest, IsPrivateAndGoesWithAllItHolds) {
  std::string path;
  {
    const TemporaryFolder folder;
    // The copy outlives the folder, so the path can still be looked up after the destructor has
    // run.
    path = folder.path();
    ASSERT_FALSE(path.empty());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits that st_mode holds beside the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::filesystem::create_directories(folder.filePath("a/b"));
    std::ofstream(folder.filePath("a/b/c")) << "c";
    EXPECT_EQ(folder.filePath("a/b/c"), path + "/a/b/c");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Never an empty path that would turn "folder + /name" into "/name": the process ends at once,
// saying why.
TEST(TemporaryFolderDeathTest, OneThatCannotBeMadeEndsTheProcess) {
  // Starts the test program anew for the child instead of only forking it, so threads that already
  // run cannot upset it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ const TemporaryFolder folder("/nonexistent-idq-parent"); },
               "no temporary folder can be made in /nonexistent-idq-parent: No such file");
}

TEST(TemporaryFolderTest, EachIsItsOwn) {
  const TemporaryFolder first;
  const TemporaryFolder second;
  EXPECT_NE(first.path(), second.path());
}

}  // namespace
}  // namespace idq::kit
