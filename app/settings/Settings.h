#pragma once

#include <string>

#include "app/settings/SettingsProblem.h"
#include "text/Text.h"

namespace idq {

// The two service settings, read once at start from an ini file:
//   [service]
//   appCode = <the application code>
//   baseAddress = https://host[:port]
// The code goes into a header line and is shown nowhere, so no problem ever carries it.
class Settings {
 public:
  // The largest settings file read; a larger one is refused unread.
  static constexpr long kMaxFileBytes = 64 * 1024;
  // The longest values taken, in bytes; a saved file of the longest always fits the above.
  static constexpr long kMaxCodeBytes = 256;
  static constexpr long kMaxAddressBytes = 2048;

  // $XDG_CONFIG_HOME/idcard-query/settings.ini, or ~/.config/idcard-query/settings.ini when
  // XDG_CONFIG_HOME is unset, empty or not absolute.
  // Whether either variable that places the file is set (XDG_CONFIG_HOME absolute, or HOME):
  // without them defaultPath names a file under "/".
  [[nodiscard]] static bool configHomeKnown();
  [[nodiscard]] static std::string defaultPath();
  // The settings file under a configuration folder, as defaultPath() finds it under
  // XDG_CONFIG_HOME: `configHome`/idcard-query/settings.ini.
  [[nodiscard]] static std::string pathIn(const std::string& configHome);

  // Reads and checks the file. Only a file that nobody else can change is trusted: the real file
  // (links followed), its folder and every folder above it must belong to the user or to root
  // and be writable by nobody else, save a sticky folder (such as /tmp) over an entry of the
  // user's own. On any fault the result is not valid, both values are empty and problem() says
  // what is wrong.
  [[nodiscard]] static Settings read(const std::string& path);

  // The checks of the two values, as read() makes them of a file's values; no file named.
  [[nodiscard]] static SettingsProblem checkValues(const std::string& appCode,
                                                   const std::string& baseAddress);

  // Writes the two values to the file as a careful program writes a secret: the folder made
  // private where it is new, the file written privately under a temporary name and renamed
  // into place, so that read() gives back the values byte for byte. Only values that
  // checkValues lets through are written, and only into a folder that read() would trust;
  // otherwise, or when the system refuses (a full disk, a file-size limit), the problem, and
  // nothing is left behind: no temporary file and no folder made for it.
  [[nodiscard]] static SettingsProblem write(const std::string& path, const std::string& appCode,
                                             const std::string& baseAddress);

  // Whether the file reads back, by read(), as a save of these values: None, read()'s problem,
  // or NotReadBack when it reads with other values.
  [[nodiscard]] static SettingsProblem readBack(const std::string& path, const std::string& appCode,
                                                const std::string& baseAddress);

  [[nodiscard]] bool isValid() const { return problem_.isNone(); }
  [[nodiscard]] const SettingsProblem& problem() const { return problem_; }
  // True for a usable file that others can read; it holds the code.
  [[nodiscard]] bool readableByOthers() const { return readableByOthers_; }
  [[nodiscard]] const Text& appCode() const { return appCode_; }
  // Scheme, host and port, with trailing "/" removed.
  [[nodiscard]] const Text& baseAddress() const { return baseAddress_; }

 private:
  Text appCode_;
  Text baseAddress_;
  SettingsProblem problem_;
  bool readableByOthers_ = false;
};

}  // namespace idq
