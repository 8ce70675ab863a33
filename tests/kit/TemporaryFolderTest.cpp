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
    path = folder.path();
    ASSERT_FALSE(path.empty());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::filesystem::create_directories(folder.filePath("a/b"));
    std::ofstream(folder.filePath("a/b/c")) << "c";
    EXPECT_EQ(folder.filePath("a/b/c"), path + "/a/b/c");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryFolderTest, EachIsItsOwn) {
  const TemporaryFolder first;
  const TemporaryFolder second;
  EXPECT_NE(first.path(), second.path());
}

}  // namespace
}  // namespace idq::kit
