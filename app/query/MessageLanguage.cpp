#include "app/query/MessageLanguage.h"

#include <cstdlib>
#include <string_view>

namespace idq {

MessageLanguage messageLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).substr(0, 2) == "zh" ? MessageLanguage::Chinese
                                                        : MessageLanguage::English;
  }
  return MessageLanguage::English;
}

MessageLanguage messageLanguageFromEnvironment() {
  return messageLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace idq
