#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "app/Messages.h"
#include "app/query/Settings.h"

namespace idq {
namespace {

// A path holding place-holder marks is shown as it is, never filled in a second time, in
// either language.
TEST(MessagesTest, PathsShowExactlyAsTheyAre) {
  const QString folder = QStringLiteral("/tmp/a%2b%1c/idcard-query");
  const QString file = folder + QStringLiteral("/settings.ini");
  QTranslator chinese;
  ASSERT_TRUE(chinese.load(QStringLiteral(":/i18n/idcard-query_zh_CN.qm")));
  for (const bool inChinese : {false, true}) {
    SCOPED_TRACE(inChinese ? "Chinese" : "English");
    if (inChinese) QCoreApplication::installTranslator(&chinese);
    for (int fault = static_cast<int>(SettingsFault::Missing);
         fault <= static_cast<int>(SettingsFault::NotSaved); ++fault) {
      SCOPED_TRACE(fault);
      SettingsProblem problem;
      problem.fault = static_cast<SettingsFault>(fault);
      problem.key = SettingsKey::BaseAddress;
      problem.file = file.toStdString();
      const bool namesFolder = problem.fault == SettingsFault::FolderOpenToOthers ||
                               problem.fault == SettingsFault::FolderOwnedByOthers;
      problem.detail = namesFolder ? folder.toStdString() : "Permission denied";
      const QString said = messages::settingsProblem(problem);
      EXPECT_TRUE(said.contains(file)) << said.toStdString();
      QString rest = QString(said).remove(file);
      if (namesFolder) {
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
