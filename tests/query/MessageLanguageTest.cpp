#include <gtest/gtest.h>

#include <string>

#include "app/query/MessageLanguage.h"

namespace idq {
namespace {

TEST(MessageLanguageTest, TheFirstSetVariableDecides) {
  const auto zh = MessageLanguage::Chinese;
  const auto en = MessageLanguage::English;
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    MessageLanguage expected;
  } rows[] = {
      {nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, "zh_CN.UTF-8", zh},
      {nullptr, nullptr, "zh_TW", zh},
      {nullptr, nullptr, "C", en},
      {nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, "zh_CN.UTF-8", "C", zh},
      {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", en},
      {"", "", "zh_CN.UTF-8", zh},
      {"zh_HK.UTF-8", nullptr, "en_US.UTF-8", zh},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.lcAll ? row.lcAll : "-") + " " +
                 (row.lcMessages ? row.lcMessages : "-") + " " + (row.lang ? row.lang : "-"));
    EXPECT_EQ(messageLanguage(row.lcAll, row.lcMessages, row.lang), row.expected);
  }
}

}  // namespace
}  // namespace idq
