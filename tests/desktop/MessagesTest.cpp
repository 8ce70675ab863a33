#include <gtest/gtest.h>

#include <string>

#include "app/desktop/Messages.h"
#include "app/settings/Settings.h"
#include "tests/kit/MessagesLocale.h"
#include "tests/kit/SettingsProblems.h"

namespace idq {
namespace {

// A path holding place-holder marks is shown as it is, never filled in a second time, in
// either language.
TEST(MessagesTest, PathsShowExactlyAsTheyAre) {
  const QString folder = QString::fromStdString(kit::kMarkedFolder);
  const QString file = QString::fromStdString(kit::kMarkedFile);
  for (const char* locale : {"C.UTF-8", "zh_CN.UTF-8"}) {
    SCOPED_TRACE(locale);
    const kit::MessagesLocale messagesLocale(locale);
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
