#include <gtest/gtest.h>

#include <string>

#include "app/settings/SettingsWords.h"
#include "tests/kit/BothLanguages.h"

namespace idq {
namespace {

TEST(SettingsWordsTest, EveryFaultHasBothLanguages) {
  const SettingsWords english(MessageLanguage::English);
  const SettingsWords chinese(MessageLanguage::Chinese);
  for (int at = static_cast<int>(SettingsFault::Missing);
       at <= static_cast<int>(SettingsFault::NotSaved); ++at) {
    SCOPED_TRACE("settings fault " + std::to_string(at));
    const auto fault = static_cast<SettingsFault>(at);
    kit::expectBothLanguages(english.words(fault), chinese.words(fault));
  }
  EXPECT_TRUE(english.words(SettingsFault::None).empty());
  EXPECT_TRUE(english.problemText(SettingsProblem()).empty());
}

// Under the dialog's fields a problem names the field by its label, without the mnemonic and
// the colon, in either language's way of writing them; a limit is the one the check enforces,
// and an address is told apart by whether it lacks a scheme or has another one.
TEST(SettingsWordsTest, EntryProblemsNameTheFieldByItsLabel) {
  using F = SettingsFault;
  using K = SettingsKey;
  using L = MessageLanguage;
  const struct {
    const char* name;
    F fault;
    K key;
    L language;
    const char* expected;
  } rows[] = {
      {"empty code", F::KeyMissing, K::AppCode, L::English, "Application code is missing or empty"},
      {"empty code, in Chinese", F::KeyMissing, K::AppCode, L::Chinese, "应用代码缺失或为空"},
      {"long code", F::ValueTooLong, K::AppCode, L::English,
       "Application code is longer than 256 bytes"},
      {"long code, in Chinese", F::ValueTooLong, K::AppCode, L::Chinese, "应用代码长于 256 个字节"},
      {"long address", F::ValueTooLong, K::BaseAddress, L::English,
       "Service address is longer than 2,048 bytes"},
      {"no scheme", F::AddressNoScheme, K::BaseAddress, L::English,
       "Service address has no scheme: it must start with https://, or http:// for 127.0.0.1, "
       "[::1] or localhost"},
      {"no scheme, in Chinese", F::AddressNoScheme, K::BaseAddress, L::Chinese,
       "服务地址缺少协议：必须以 https://（127.0.0.1、[::1] 或 localhost 也可以用 http://）开头"},
      {"another scheme", F::AddressScheme, K::BaseAddress, L::English,
       "Service address has a scheme other than https:// and http://: it must start with "
       "https://, or http:// for 127.0.0.1, [::1] or localhost"},
      {"another scheme, in Chinese", F::AddressScheme, K::BaseAddress, L::Chinese,
       "服务地址的协议不是 https:// 或 http://：必须以 https://（127.0.0.1、[::1] 或 localhost "
       "也可以用 http://）开头"},
      {"plain http to a remote host", F::AddressPlainHttp, K::BaseAddress, L::English,
       "Service address uses plain http:// for a host that is not loopback: it must start with "
       "https://, or http:// for 127.0.0.1, [::1] or localhost"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SettingsProblem problem;
    problem.fault = row.fault;
    problem.key = row.key;
    problem.file = "/home/someone/.config/idcard-query/settings.ini";
    EXPECT_EQ(SettingsWords(row.language).entryText(problem), row.expected);
  }
}

// About the file, a problem is one sentence that names the file and the key by the file's own
// words; the size limit is the one the read enforces.
TEST(SettingsWordsTest, ProblemsNameTheFileAndTheKey) {
  const std::string file = "/home/someone/.config/idcard-query/settings.ini";
  const struct {
    const char* name;
    SettingsFault fault;
    SettingsKey key;
    MessageLanguage language;
    std::string expected;
  } rows[] = {
      {"too large", SettingsFault::TooLarge, SettingsKey::None, MessageLanguage::English,
       "settings file " + file + " is larger than 64 KiB"},
      {"too large, in Chinese", SettingsFault::TooLarge, SettingsKey::None,
       MessageLanguage::Chinese, "设置文件 " + file + " 大于 64 KiB"},
      {"long code", SettingsFault::ValueTooLong, SettingsKey::AppCode, MessageLanguage::English,
       "settings file " + file + ": key appCode in [service] is longer than 256 bytes"},
      {"long address, in Chinese", SettingsFault::ValueTooLong, SettingsKey::BaseAddress,
       MessageLanguage::Chinese,
       "设置文件 " + file + "：[service] 段中的键 baseAddress 长于 2,048 个字节"},
      {"not read back", SettingsFault::NotReadBack, SettingsKey::None, MessageLanguage::English,
       "settings file " + file + " was saved but does not read back as it was saved"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SettingsProblem problem;
    problem.fault = row.fault;
    problem.key = row.key;
    problem.file = file;
    const SettingsWords words(row.language);
    EXPECT_EQ(words.problemText(problem), row.expected);
    // A problem of the file reads the same under the dialog's fields.
    if (row.key == SettingsKey::None) {
      EXPECT_EQ(words.entryText(problem), row.expected);
    }
  }
}

}  // namespace
}  // namespace idq
