#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/desktop/Messages.h"
#include "app/settings/Settings.h"
#include "tests/kit/SettingsProblems.h"

namespace idq {
namespace {

// LC_ALL set for the life of the value, as it was before afterwards.
class MessagesLocale {
 public:
  explicit MessagesLocale(const char* value) {
    if (const char* before = std::getenv("LC_ALL")) before_ = before;
    setenv("LC_ALL", value, 1);
  }
  ~MessagesLocale() {
    if (before_) {
      setenv("LC_ALL", before_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  MessagesLocale(const MessagesLocale&) = delete;
  MessagesLocale& operator=(const MessagesLocale&) = delete;

 private:
  std::optional<std::string> before_;
};

// A path holding place-holder marks is shown as it is, never filled in a second time, in
// either language.
TEST(MessagesTest, PathsShowExactlyAsTheyAre) {
  const QString folder = QString::fromStdString(kit::kMarkedFolder);
  const QString file = QString::fromStdString(kit::kMarkedFile);
  for (const char* locale : {"C.UTF-8", "zh_CN.UTF-8"}) {
    SCOPED_TRACE(locale);
    const MessagesLocale messagesLocale(locale);
    for (const SettingsProblem& problem : kit::everyMarkedSettingsProblem()) {
      SCOPED_TRACE(static_cast<int>(problem.fault));
      const QString said = messages::settingsProblem(problem);
      EXPECT_TRUE(said.contains(file)) << said.toStdString();
      QString rest = QString(said).remove(file);
      if (kit::namesFolder(problem)) {
        EXPECT_TRUE(rest.contains(folder)) << said.toStdString();
      }
      EXPECT_FALSE(rest.remove(folder).contains(QLatin1Char('%'))) << said.toStdString();
    }
    const QString said = messages::settingsReadableByOthers(file.toStdString());
    EXPECT_FALSE(QString(said).remove(file).contains(QLatin1Char('%'))) << said.toStdString();
  }
}

}  // namespace
}  // namespace idq
