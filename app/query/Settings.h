#pragma once

#include <string>

#include "text/Text.h"

namespace idq {

// The two service settings, read once at start from an ini file:
//   [service]
//   appCode = <the application code>
//   baseAddress = https://host[:port]
// The code goes into a header line and is shown nowhere, so no message ever quotes it.
class Settings {
 public:
  // The largest settings file read; a larger one is refused unread.
  static constexpr long kMaxFileBytes = 64 * 1024;

  // $XDG_CONFIG_HOME/idcard-query/settings.ini, or ~/.config/idcard-query/settings.ini when
  // XDG_CONFIG_HOME is unset, empty or not absolute.
  [[nodiscard]] static std::string defaultPath();

  // Reads and checks the file. On any fault the result is not valid, both values are empty and
  // problem() names the file and what is wrong with it.
  [[nodiscard]] static Settings read(const std::string& path);

  // Empty when the address may be used; otherwise why not, as the end of a sentence that
  // begins with the key's name. Computes the host and port as the request will.
  [[nodiscard]] static std::string checkBaseAddress(const std::string& address);

  [[nodiscard]] bool isValid() const { return problem_.empty(); }
  // A one-line message for the user (UTF-8); empty when the settings are valid.
  [[nodiscard]] const std::string& problem() const { return problem_; }
  // A one-line note about a usable file that others can read; empty when there is none.
  [[nodiscard]] const std::string& warning() const { return warning_; }
  [[nodiscard]] const Text& appCode() const { return appCode_; }
  // Scheme, host and port, with trailing "/" removed.
  [[nodiscard]] const Text& baseAddress() const { return baseAddress_; }

 private:
  Text appCode_;
  Text baseAddress_;
  std::string problem_;
  std::string warning_;
};

}  // namespace idq
