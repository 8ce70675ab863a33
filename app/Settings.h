#pragma once

#include <string>

#include "text/Text.h"

namespace idq {

// The two service settings, read once at start from an ini file:
//   [service]
//   appCode = <the application code>
//   baseAddress = https://host
// The code goes into a header line and is shown nowhere, so no message ever quotes it.
class Settings {
 public:
  // $XDG_CONFIG_HOME/idcard-query/settings.ini, or ~/.config/idcard-query/settings.ini when
  // XDG_CONFIG_HOME is unset, empty or not absolute.
  [[nodiscard]] static std::string defaultPath();

  // Reads and checks the file. On any fault the result is not valid, both values are empty and
  // problem() names the file and the key at fault.
  [[nodiscard]] static Settings read(const std::string& path);

  [[nodiscard]] bool isValid() const { return problem_.empty(); }
  // A one-line message for the user (UTF-8); empty when the settings are valid.
  [[nodiscard]] const std::string& problem() const { return problem_; }
  [[nodiscard]] const Text& appCode() const { return appCode_; }
  // Scheme and host (and any path), with trailing "/" removed.
  [[nodiscard]] const Text& baseAddress() const { return baseAddress_; }

 private:
  Text appCode_;
  Text baseAddress_;
  std::string problem_;
};

}  // namespace idq
