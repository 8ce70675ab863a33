#pragma once

namespace idq {

enum class MessageLanguage { English, Chinese };

// The language of the program's own messages, as desktop programs choose it: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; Chinese for zh_*, else English.
[[nodiscard]] MessageLanguage messageLanguage(const char* lcAll, const char* lcMessages,
                                              const char* lang);
// The same from this process's environment.
[[nodiscard]] MessageLanguage messageLanguageFromEnvironment();

}  // namespace idq
