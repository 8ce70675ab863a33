#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "app/Messages.h"
#include "app/query/Settings.h"
#include "tests/support/SettingsProblems.h"

namespace idq {
namespace {

// A path holding place-holder marks is shown as it is, never filled in a second time, in
// either language.
TEST(MessagesTest, PathsShowExactlyAsTheyAre) {
  const QString folder = QString::fromStdString(support::kMarkedFolder);
  const QString file = QString::fromStdString(support::kMarkedFile);
  QTranslator chinese;
  ASSERT_TRUE(chinese.load(QStringLiteral(":/i18n/idcard-query_zh_CN.qm")));
  for (const bool inChinese : {false, true}) {
    SCOPED_TRACE(inChinese ? "Chinese" : "English");
    if (inChinese) QCoreApplication::installTranslator(&chinese);
    for (const SettingsProblem& problem : support::everyMarkedSettingsProblem()) {
      SCOPED_TRACE(static_cast<int>(problem.fault));
      const QString said = messages::settingsProblem(problem);
      EXPECT_TRUE(said.contains(file)) << said.toStdString();
      QString rest = QString(said).remove(file);
      if (support::namesFolder(problem)) {
        EXPECT_TRUE(rest.contains(folder)) << said.toStdString();
      }
      EXPECT_FALSE(rest.remove(folder).contains(QLatin1Char('%'))) << said.toStdString();
    }
    const QString said = messages::settingsReadableByOthers(file.toStdString());
    EXPECT_FALSE(QString(said).remove(file).contains(QLatin1Char('%'))) << said.toStdString();
    if (inChinese) QCoreApplication::removeTranslator(&chinese);
  }
}

}  // namespace
}  // namespace idq
