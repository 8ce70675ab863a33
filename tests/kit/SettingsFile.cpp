#include "tests/kit/SettingsFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/settings/Settings.h"

namespace idq::kit {

std::string writeSettingsText(const std::string& configHome, const std::string& content) {
  const std::string path = Settings::pathIn(configHome);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return {};
  // Folders made by others' umask may be open to the group; the program would refuse them.
  if (chmod(configHome.c_str(), 0700) != 0 || chmod(folder.c_str(), 0700) != 0) return {};
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    if (!file.flush()) return {};
  }
  return chmod(path.c_str(), 0600) == 0 ? configHome : std::string();
}

std::string writeSettingsFile(const std::string& configHome, const std::string& appCode,
                              const std::string& baseAddress) {
  return writeSettingsText(
      configHome, "[service]\nappCode = " + appCode + "\nbaseAddress = " + baseAddress + "\n");
}

}  // namespace idq::kit
