#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace idq {

// The two values of the [service] section; a key absent from the text stays unset.
struct ServiceValues {
  std::optional<std::string> appCode;
  std::optional<std::string> baseAddress;
};

// The [service] section of an INI text: lines of "key = value" ended by LF, CR LF or CR, with
// blanks around the key and the value ignored and ";" or "#" starting a comment line. A value
// in double quotes stands for what is between them; a later key wins. A UTF-8 byte order mark
// is skipped.
[[nodiscard]] ServiceValues parseServiceSection(std::string_view content);

// The text of a settings file holding the two values, which parseServiceSection gives back
// byte for byte for any value without blanks or line ends.
[[nodiscard]] std::string serviceSectionText(std::string_view appCode,
                                             std::string_view baseAddress);

// True for UTF-16 (or UTF-32) text: a byte order mark of its own, or NUL bytes between the
// letters.
[[nodiscard]] bool looksLikeUtf16(std::string_view content);

}  // namespace idq
