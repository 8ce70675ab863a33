#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace idq::kit {

// A fresh private folder, removed with all it holds at the end. A folder that cannot be made
// ends the process at once with a line saying so: tests and benchmarks alike would otherwise
// go on writing next to a path that is not there.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& under = "/tmp") {
    std::string pattern = under + "/idq-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "no temporary folder can be made in %s: %s\n", under.c_str(),
                   std::strerror(errno));
      std::abort();
    }
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Never empty.
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string filePath(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace idq::kit
