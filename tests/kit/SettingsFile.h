#pragma once

#include <string>

namespace idq::kit {

// A settings file for a program started with XDG_CONFIG_HOME set to `configHome`, private as
// the program wants it: `configHome` and its idcard-query folder with mode 0700 (made where
// missing), settings.ini with mode 0600 holding `content` as it is. Gives `configHome`, or
// empty when the file could not be written.
[[nodiscard]] std::string writeSettingsText(const std::string& configHome,
                                            const std::string& content);

// As writeSettingsText, with a [service] section that holds the two values.
[[nodiscard]] std::string writeSettingsFile(const std::string& configHome,
                                            const std::string& appCode,
                                            const std::string& baseAddress);

}  // namespace idq::kit
