#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/SettingsDialog.h"
#include "app/query/Settings.h"
#include "tests/support/TemporaryFolder.h"

namespace idq {
namespace {

constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder.filePath("idcard-query/settings.ini");
    dialog = std::make_unique<SettingsDialog>(path);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 2000));
  }

  template <typename Widget>
  Widget* child(const char* name) {
    return dialog->findChild<Widget*>(QString::fromLatin1(name));
  }
  QLineEdit* code() { return child<QLineEdit>("appCode"); }
  QLineEdit* address() { return child<QLineEdit>("baseAddress"); }
  QPushButton* save() { return child<QPushButton>("save"); }
  QString problem() { return child<QLabel>("problem")->text(); }

  support::TemporaryFolder folder;
  std::string path;
  std::unique_ptr<SettingsDialog> dialog;
};

TEST_F(SettingsDialogTest, FocusStartsInTheCodeAndTabMovesToTheAddress) {
  EXPECT_EQ(QApplication::focusWidget(), code());
  EXPECT_EQ(code()->echoMode(), QLineEdit::Password);
  QTest::keyClick(code(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), address());
  // The code shows only when asked for.
  child<QCheckBox>("showCode")->setChecked(true);
  EXPECT_EQ(code()->echoMode(), QLineEdit::Normal);
  child<QCheckBox>("showCode")->setChecked(false);
  EXPECT_EQ(code()->echoMode(), QLineEdit::Password);
}

// The line under the fields follows the file's own check as the user types.
TEST_F(SettingsDialogTest, SaysWhatIsWrongAsTheEntriesAreTyped) {
  const struct {
    const char* code;
    const char* address;
    const char* said;  // a part of the line; "" for none
  } rows[] = {
      {"", "", "appCode"},
      {kCode, "", "baseAddress"},
      {kCode, "http://example.com", "https://"},
      {kCode, "https://x@idcard.example.com", "user name"},
      {"a b", "https://idcard.example.com", "appCode"},
      {kCode, "https://idcard.example.com", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.code) + " " + row.address);
    code()->setText(QString::fromLatin1(row.code));
    address()->setText(QString::fromLatin1(row.address));
    const bool valid = *row.said == '\0';
    EXPECT_EQ(save()->isEnabled(), valid);
    if (valid) {
      EXPECT_TRUE(problem().isEmpty()) << problem().toStdString();
    } else {
      EXPECT_TRUE(problem().contains(QString::fromLatin1(row.said))) << problem().toStdString();
    }
    EXPECT_FALSE(problem().contains(QString::fromLatin1(kCode)));
  }
}

TEST_F(SettingsDialogTest, ReturnSavesAPrivateFileOnlyWhenTheEntriesAreValid) {
  code()->setText(QString::fromLatin1(kCode));
  address()->setText(QStringLiteral("http://example.com"));
  QTest::keyClick(address(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  address()->setText(QStringLiteral("https://idcard.example.com/"));
  EXPECT_TRUE(save()->isDefault());
  QTest::keyClick(address(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const Settings settings = Settings::read(path);
  EXPECT_TRUE(settings.isValid());
  EXPECT_EQ(settings.baseAddress(), Text("https://idcard.example.com"));
}

TEST_F(SettingsDialogTest, EscapeCancelsAndWritesNothing) {
  code()->setText(QString::fromLatin1(kCode));
  address()->setText(QStringLiteral("https://idcard.example.com"));
  QTest::keyClick(code(), Qt::Key_Escape);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_NE(access(folder.filePath("idcard-query").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace idq
