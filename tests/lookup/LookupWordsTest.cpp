#include <gtest/gtest.h>

#include <string>

#include "app/lookup/LookupWords.h"
#include "app/settings/Settings.h"
#include "tests/kit/SettingsProblems.h"

namespace idq {
namespace {

// What is left of a message once every copy of the given texts is taken out.
std::string without(std::string text, const std::string& shown) {
  for (auto at = text.find(shown); !shown.empty() && at != std::string::npos;
       at = text.find(shown)) {
    text.erase(at, shown.size());
  }
  return text;
}

// A path holding place-holder marks is shown as it is, never filled in a second time.
TEST(LookupWordsTest, PathsShowExactlyAsTheyAre) {
  const std::string& folder = kit::kMarkedFolder;
  const std::string& file = kit::kMarkedFile;
  for (const MessageLanguage language : {MessageLanguage::English, MessageLanguage::Chinese}) {
    SCOPED_TRACE(language == MessageLanguage::English ? "English" : "Chinese");
    const LookupWords words(language);
    for (const SettingsProblem& problem : kit::everyMarkedSettingsProblem()) {
      SCOPED_TRACE(static_cast<int>(problem.fault));
      const std::string said = words.settingsProblem(problem);
      EXPECT_NE(said.find(file), std::string::npos) << said;
      if (kit::namesFolder(problem)) {
        EXPECT_NE(without(said, file).find(folder), std::string::npos) << said;
      }
      EXPECT_EQ(without(without(said, file), folder).find('%'), std::string::npos) << said;
    }
    const std::string said = words.text(MessageId::SettingsReadableByOthers, {file});
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_EQ(without(said, file).find('%'), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace idq
