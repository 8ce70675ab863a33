#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/kit/TemporaryFolder.h"

namespace idq {

inline constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

// A private folder for the settings files a test writes itself.
class SettingsFolderTest : public ::testing::Test {
 protected:
  // `content` as settings.ini in the folder, with `mode`; gives its path.
  std::string write(const std::string& content, mode_t mode = 0600) {
    const std::string path = folder.filePath("settings.ini");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    chmod(path.c_str(), mode);
    return path;
  }
  kit::TemporaryFolder folder;
};

}  // namespace idq
