// The settings file's text: what the reader takes from it, and what the writer puts in it.
#include <gtest/gtest.h>

#include <string>

#include "app/settings/Settings.h"
#include "tests/settings/SettingsFolderTest.h"

namespace idq {
namespace {

using SettingsTextTest = SettingsFolderTest;

TEST_F(SettingsTextTest, ValidFilesGiveBothValues) {
  struct Case {
    const char* name;
    std::string content;
    const char* address;
  };
  const std::string code = kCode;
  const Case cases[] = {
      {"plain", "[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com\n",
       "https://api.example.com"},
      {"blanks, comments, CR LF, other sections",
       "; settings\r\n[other]\r\nappCode = wrong\r\n[service]\r\n# code\r\n  appCode = " + code +
           "  \r\nbaseAddress = https://api.example.com:8443\r\n",
       "https://api.example.com:8443"},
      {"lines ended by CR alone",
       "[service]\rappCode=" + code + "\rbaseAddress=https://api.example.com\r",
       "https://api.example.com"},
      {"values in double quotes",
       "[service]\nappCode = \"" + code + "\"\nbaseAddress = \"https://api.example.com\"\n",
       "https://api.example.com"},
      {"byte order mark",
       "\xEF\xBB\xBF[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com\n",
       "https://api.example.com"},
      {"trailing slashes dropped",
       "[service]\nappCode=" + code + "\nbaseAddress=https://api.example.com//\n",
       "https://api.example.com"},
      {"later key wins",
       "[service]\nappCode=x\nappCode=" + code + "\nbaseAddress=https://a\nbaseAddress=https://b\n",
       "https://b"},
      {"http on 127.0.0.1 with port",
       "[service]\nappCode=" + code + "\nbaseAddress=http://127.0.0.1:8080\n",
       "http://127.0.0.1:8080"},
      {"http on 127.1.2.3", "[service]\nappCode=" + code + "\nbaseAddress=http://127.1.2.3\n",
       "http://127.1.2.3"},
      {"http on localhost", "[service]\nappCode=" + code + "\nbaseAddress=http://LocalHost:99\n",
       "http://LocalHost:99"},
      {"http on ::1", "[service]\nappCode=" + code + "\nbaseAddress=http://[::1]:8080\n",
       "http://[::1]:8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = Settings::read(write(c.content));
    ASSERT_TRUE(settings.isValid()) << static_cast<int>(settings.problem().fault);
    EXPECT_EQ(settings.appCode(), Text(kCode));
    EXPECT_EQ(settings.baseAddress(), Text(c.address));
  }
}

TEST_F(SettingsTextTest, FaultsNameTheRealFault) {
  const struct {
    const char* name;
    std::string content;
    SettingsFault expected;
  } rows[] = {
      {"scheme alone", "[service]\nappCode=" + std::string(kCode) + "\nbaseAddress=https://\n",
       SettingsFault::AddressNoHost},
      {"UTF-16 with its mark", std::string("\xFF\xFE[\0s\0e\0r\0v\0i\0c\0e\0]\0\n\0", 22),
       SettingsFault::Utf16},
      {"UTF-16 without a mark", std::string("[\0s\0e\0r\0v\0i\0c\0e\0]\0", 18),
       SettingsFault::Utf16},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Settings settings = Settings::read(write(row.content));
    EXPECT_FALSE(settings.isValid());
    EXPECT_EQ(settings.problem().fault, row.expected);
  }
}

// Saving and reading are one rule: every value that may be saved reads back byte for byte, and
// what may not be saved is refused by the same check as the dialog's.
TEST_F(SettingsTextTest, EveryPrintableCharacterReadsBackAsWritten) {
  const std::string path = folder.filePath("settings.ini");
  int saved = 0;
  for (char c = 0x21; c <= 0x7E; ++c) {
    const std::string one(1, c);
    const std::string codes[] = {one,        one + one, one + "Q1" + one, "Q" + one + "1",
                                 one + "Q1", "Q1" + one};
    const std::string addresses[] = {"https://a" + one + "b", "https://a" + one,
                                     "http://127.0.0.1:8" + one, one + "https://a" + one};
    for (const std::string& code : codes) {
      for (const std::string& address : addresses) {
        SCOPED_TRACE(code + " " + address);
        const SettingsProblem problem = Settings::write(path, code, address);
        EXPECT_EQ(problem.fault, Settings::checkValues(code, address).fault);
        if (!problem.isNone()) continue;
        ++saved;
        const Settings settings = Settings::read(path);
        ASSERT_TRUE(settings.isValid()) << static_cast<int>(settings.problem().fault);
        EXPECT_EQ(settings.appCode(), Text(code));
        std::string expected = address;
        while (expected.back() == '/') expected.pop_back();
        EXPECT_EQ(settings.baseAddress(), Text(expected));
      }
    }
  }
  EXPECT_GT(saved, 94 * 6);
  // The case the eye catches: a code in double quotes.
  ASSERT_TRUE(Settings::write(path, "\"Q1\"", "https://a.example").isNone());
  EXPECT_EQ(Settings::read(path).appCode(), Text("\"Q1\""));
}

}  // namespace
}  // namespace idq
