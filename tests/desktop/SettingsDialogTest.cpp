/*
 * Drives the settings dialog through its own widgets with synthetic keys, clicks and set texts,
 * then checks the line of complaint, the Save button, the focus and what is on disk. The fixture
 * opens a dialog on a path in a fresh temporary folder where nothing has been saved; tests that
 * need an opening mode, a preset address or an earlier file build their own. Text put in a field
 * makes the dialog judge both entries again, which sets the problem line and enables or disables
 * Save. Saved results are read back with Settings::read, so the dialog and the file format are
 * checked together.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/desktop/SettingsDialog.h"
#include "app/settings/Settings.h"
#include "tests/kit/MessagesLocale.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq {
namespace {

// The tests that save rely on this value passing the dialog's check. It is also searched for in
// the problem line, so it must stay a string that no message would contain by chance.
constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

// A label's words as the user reads them: without the joiners that keep its words whole.
QString wordsOf(const QLabel& label) { return QString(label.text()).remove(QChar(0x2060)); }

// Holds one dialog per test, opened with the path alone, so it starts with empty fields and no
// file behind it.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // Waits for the window to be active because focus and mnemonics work only in an active window. A
  // failed assertion here makes GoogleTest skip the test body, so no test goes on with a window
  // that never got the focus.
  void SetUp() override {
    path = folder.filePath("idcard-query/settings.ini");
    dialog = std::make_unique<SettingsDialog>(path);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 2000));
  }

  // Looks a widget up by object name and type together. findChild gives null when either does not
  // match, and the callers use the result unchecked, so renaming a widget in the dialog crashes
  // these tests instead of failing them.
  template <typename Widget>
  Widget* child(const char* name) {
    return dialog->findChild<Widget*>(QString::fromLatin1(name));
  }
  QLineEdit* code() { return child<QLineEdit>("appCode"); }
  QLineEdit* address() { return child<QLineEdit>("baseAddress"); }
  QPushButton* save() { return child<QPushButton>("save"); }
  QString problem() { return wordsOf(*child<QLabel>("problem")); }

  // Declared before the dialog so that it is destroyed after it: members go in reverse order, and
  // the folder must outlast the dialog that holds a path in it.
  kit::TemporaryFolder folder;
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
  // Both fields are set anew for each row, since the dialog carries the previous row's entries
  // over. The checks come only after the second setText, as between the two the dialog judges the
  // new code with the old address.
  const struct {
    const char* code;
    const char* address;
    const char* said;  // a part of the line; "" for none
  } rows[] = {
      {kCode, "", "Service address"},
      {"", "", "Application code"},
      {kCode, "http://example.com", "https://"},
      {kCode, "https://x@idcard.example.com", "user name"},
      {"a b", "https://idcard.example.com", "Application code"},
      {kCode, "https://idcard.example.com", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.code) + " " + row.address);
    code()->setText(QString::fromLatin1(row.code));
    address()->setText(QString::fromLatin1(row.address));
    // An empty expected part marks the row as valid, which ties the two signs together: Save is
    // enabled exactly when the line is empty.
    const bool valid = *row.said == '\0';
    EXPECT_EQ(save()->isEnabled(), valid);
    if (valid) {
      EXPECT_TRUE(problem().isEmpty()) << problem().toStdString();
    } else {
      EXPECT_TRUE(problem().contains(QString::fromLatin1(row.said))) << problem().toStdString();
    }
    // The code is meant to stay hidden, so a message must not quote it back, even when the code is
    // not what is wrong.
    EXPECT_FALSE(problem().contains(QString::fromLatin1(kCode)));
    // The fields go by their labels in the dialog, not by the file's keys.
    EXPECT_FALSE(problem().contains(QStringLiteral("appCode"))) << problem().toStdString();
    EXPECT_FALSE(problem().contains(QStringLiteral("baseAddress"))) << problem().toStdString();
  }
}

// An empty line does not mean valid entries: at the start Save is disabled while the line is still
// silent. One typed character ends the silence, and as "x" passes as a code, the complaint is
// about the address that is still empty.
TEST_F(SettingsDialogTest, SaysNothingBeforeTheUserTypes) {
  EXPECT_TRUE(problem().isEmpty()) << problem().toStdString();
  EXPECT_FALSE(save()->isEnabled());
  QTest::keyClicks(code(), QStringLiteral("x"));
  EXPECT_TRUE(problem().contains(QStringLiteral("Service address"))) << problem().toStdString();
}

// Nothing is saved that the next start would refuse: a value over its limit, an address with
// no scheme or another one; the line says which.
TEST_F(SettingsDialogTest, RefusesWhatTheNextStartWouldRefuse) {
  const struct {
    const char* name;
    std::string code;
    std::string address;
    const char* said;
  } rows[] = {
      {"a code a byte too long", std::string(Settings::kMaxCodeBytes + 1, 'c'),
       "https://idcard.example.com", "Application code is longer than 256 bytes"},
      {"a code of 64 KiB", std::string(64 * 1024, 'c'), "https://idcard.example.com",
       "Application code is longer than 256 bytes"},
      {"an address a byte too long", kCode,
       "https://" + std::string(Settings::kMaxAddressBytes - 7, 'a'),
       "Service address is longer than 2,048 bytes"},
      {"no scheme", kCode, "idcard.example.com", "Service address has no scheme"},
      {"another scheme", kCode, "ftp://idcard.example.com",
       "Service address has a scheme other than https:// and http://"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    code()->setText(QString::fromStdString(row.code));
    address()->setText(QString::fromStdString(row.address));
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_TRUE(problem().contains(QString::fromLatin1(row.said))) << problem().toStdString();
    // Return would press the default button, so this checks that the keyboard offers no way round
    // the disabled Save.
    QTest::keyClick(address(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // access gives 0 when the path exists, so anything else means that no file was made.
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "something was written";
  }
}

// Tab goes through the controls in the order they stand on screen, the address straight after
// the code.
TEST_F(SettingsDialogTest, TabFollowsTheScreenAndTheAddressFollowsTheCode) {
  // Valid entries enable Save. A disabled button takes no focus, so with empty fields Tab would
  // skip it and the chain would lack it.
  code()->setText(QString::fromLatin1(kCode));
  address()->setText(QStringLiteral("https://idcard.example.com"));
  std::vector<QWidget*> chain = {code()};
  // The bound ends the walk if focus never returns to the code, for example when it is stuck in
  // one control; the assertion after the loop then reports it.
  for (int step = 0; step < 8; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() == code()) break;
    chain.push_back(QApplication::focusWidget());
  }
  ASSERT_EQ(QApplication::focusWidget(), code()) << "Tab does not come round";
  // Also guards the fixed indexes below, which would otherwise read past the end of a short chain.
  ASSERT_GE(chain.size(), 5u);
  EXPECT_EQ(chain[1], address());
  EXPECT_EQ(chain[2], child<QCheckBox>("showCode"));
  // Each next control stands lower, or on the same line further right.
  for (std::size_t at = 1; at < chain.size(); ++at) {
    // Positions are mapped to the dialog because controls may have different parents, and their
    // own coordinates could not be compared.
    const QRect before(chain[at - 1]->mapTo(dialog.get(), QPoint()), chain[at - 1]->size());
    const QRect next(chain[at]->mapTo(dialog.get(), QPoint()), chain[at]->size());
    SCOPED_TRACE(chain[at]->objectName().toStdString());
    // Two controls share a line when their vertical ranges overlap, as heights and tops may differ
    // a little. With 100 to 123 before and 104 to 119 next, 104 < 123 and 100 < 119, so the left
    // edges decide. With next at 130 to 150, 130 < 123 is false and the tops decide.
    const bool sameLine = next.top() < before.bottom() && before.top() < next.bottom();
    EXPECT_TRUE(sameLine ? next.left() > before.left() : next.top() > before.top());
  }
}

// The address comes first because focus starts in the code: Alt+C at the start would pass without
// moving anything.
TEST_F(SettingsDialogTest, EachLabelHasAMnemonic) {
  QTest::keyClick(dialog.get(), Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), address());
  QTest::keyClick(dialog.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), code());
  QTest::keyClick(dialog.get(), Qt::Key_S, Qt::AltModifier);
  // A mnemonic clicks its box as an animated click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return child<QCheckBox>("showCode")->isChecked(); }, 2000));
  EXPECT_EQ(code()->echoMode(), QLineEdit::Normal);
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    // A label without a buddy has no control to pass the focus to, so it needs no mnemonic.
    if (label->buddy() == nullptr) continue;
    EXPECT_TRUE(label->text().contains(QLatin1Char('&'))) << label->text().toStdString();
  }
}

// After the service refused the code: the address in use, an empty code field to type the
// right one into, and one line that says why the dialog is there.
TEST(SettingsDialogOpeningTest, ARefusedCodeAsksForTheCodeAgain) {
  // No settings file is written here, so the address the dialog shows can only come from the
  // constructor's argument.
  kit::TemporaryFolder folder;
  const std::string address = "http://127.0.0.1:8080";
  const struct {
    const char* name;
    SettingsOpening opening;
    bool saysRefused;
  } rows[] = {
      {"code refused", SettingsOpening::CodeRefused, true},
      {"existing file", SettingsOpening::Existing, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SettingsDialog dialog(folder.filePath("settings.ini"), row.opening, address);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
    auto* code = dialog.findChild<QLineEdit*>(QStringLiteral("appCode"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("baseAddress"))->text().toStdString(),
              address);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), code);
    // The label is looked up in both openings and must exist in both; only its visibility tells
    // them apart.
    auto* refused = dialog.findChild<QLabel*>(QStringLiteral("refused"));
    EXPECT_EQ(refused->isVisible(), row.saysRefused);
    if (row.saysRefused) {
      EXPECT_TRUE(wordsOf(*refused).contains(QStringLiteral("refused")));
    }
    // The preset address does not count as typing, so the missing code is not complained about
    // yet.
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("problem"))->text().isEmpty());
  }
}

// A save the system cuts short (a file-size limit that would end the program by SIGXFSZ) keeps
// the dialog open, says why, and leaves nothing behind.
TEST_F(SettingsDialogTest, ASaveCutShortSaysWhyAndLeavesNothing) {
  // Valid entries let the save go ahead, so the size limit is the only thing that can stop it.
  code()->setText(QString::fromLatin1(kCode));
  address()->setText(QStringLiteral("https://idcard.example.com"));
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // The code (32 bytes) and the address (26) already exceed 40 bytes, so the write must hit the
  // limit. Only the soft limit is lowered; with the hard one kept, the process may raise it again
  // without privileges.
  const rlimit small{40, previous.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QTest::mouseClick(save(), Qt::LeftButton);
  // Restored before any check, because the limit holds for the whole process and would also cut
  // off test output that goes to a file.
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  // Compares with the system's own text for EFBIG, the error a write past the limit gives when
  // SIGXFSZ does not end the process.
  EXPECT_TRUE(problem().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << problem().toStdString();
  // Looks for the folder and not just the file: a failed save must also take away the folder made
  // for it.
  EXPECT_FALSE(std::filesystem::exists(folder.filePath("idcard-query")))
      << "something was left behind";
}

TEST_F(SettingsDialogTest, ReturnSavesAPrivateFileOnlyWhenTheEntriesAreValid) {
  code()->setText(QString::fromLatin1(kCode));
  // Plain http to this host is refused, although the http scheme itself is known, so Return must
  // do nothing here.
  address()->setText(QStringLiteral("http://example.com"));
  QTest::keyClick(address(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  // The trailing slash is there on purpose: the address read back below has none.
  address()->setText(QStringLiteral("https://idcard.example.com/"));
  EXPECT_TRUE(save()->isDefault());
  QTest::keyClick(address(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others, since the file holds the code.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const Settings settings = Settings::read(path);
  EXPECT_TRUE(settings.isValid());
  EXPECT_EQ(settings.appCode(), Text(kCode));
  EXPECT_EQ(settings.baseAddress(), Text("https://idcard.example.com"));
}

// The entries are valid, so it is Escape alone that prevents a save. The check is on the folder,
// which must not be created either.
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

namespace idq {
namespace {

// For the existing file, a code field left empty keeps the code the file holds, and the field
// says so: changing the address alone needs no code. A first start has no code to keep.
TEST(SettingsDialogOpeningTest, AnEmptyCodeFieldKeepsTheSavedCode) {
  // The last row shows that the opening mode is not enough: without a file there is no code to
  // keep, even for the existing opening.
  const struct {
    const char* name;
    SettingsOpening opening;
    bool fileExists;
    bool keeps;
  } rows[] = {
      {"existing file", SettingsOpening::Existing, true, true},
      {"code refused", SettingsOpening::CodeRefused, true, true},
      {"first start", SettingsOpening::FirstStart, false, false},
      {"existing opening without a file", SettingsOpening::Existing, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    kit::TemporaryFolder folder;
    const std::string path = folder.filePath("idcard-query/settings.ini");
    if (row.fileExists) {
      ASSERT_TRUE(Settings::write(path, kCode, "https://old.example").isNone());
    }
    SettingsDialog dialog(path, row.opening, "https://old.example");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
    auto* code = dialog.findChild<QLineEdit*>(QStringLiteral("appCode"));
    auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("baseAddress"));
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problem"));
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(code->placeholderText().contains(QStringLiteral("keep the saved code")), row.keeps)
        << code->placeholderText().toStdString();
    EXPECT_EQ(code->placeholderText().isEmpty(), !row.keeps);

    // The code stays empty, so this one change decides the outcome: with a kept code the entries
    // are complete, without one the line must complain and Save stay disabled.
    address->setText(QStringLiteral("https://new.example"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("save"))->isEnabled(), row.keeps);
    EXPECT_EQ(problem->text().isEmpty(), row.keeps) << problem->text().toStdString();
    QTest::keyClick(address, Qt::Key_Return);
    if (!row.keeps) {
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(access(path.c_str(), F_OK) == 0, row.fileExists);
      // The checks below need a saved file, which these rows must not have.
      continue;
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const Settings saved = Settings::read(path);
    ASSERT_TRUE(saved.isValid()) << static_cast<int>(saved.problem().fault);
    // The saved code must come through unchanged although the dialog never showed it; only the
    // address is new.
    EXPECT_EQ(saved.appCode(), Text(kCode));
    EXPECT_EQ(saved.baseAddress(), Text("https://new.example"));
  }
}

// A typed code replaces the kept one.
TEST(SettingsDialogOpeningTest, ATypedCodeReplacesTheSavedOne) {
  kit::TemporaryFolder folder;
  const std::string path = folder.filePath("idcard-query/settings.ini");
  ASSERT_TRUE(Settings::write(path, kCode, "https://old.example").isNone());
  SettingsDialog dialog(path, SettingsOpening::Existing, "https://old.example");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
  // The field starts empty even though a code is saved, so the typed characters are the whole new
  // code and are not appended to the old one.
  QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("appCode")),
                   QStringLiteral("NewCode1"));
  QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("appCode")), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Settings::read(path).appCode(), Text("NewCode1"));
}

// The lines of a wrapped label as it lays them out, with its text, font and width.
std::vector<QString> laidOutLines(const QLabel& label, int width) {
  std::vector<QString> lines;
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before the line is read, as it decides how much text the line takes
    // and where the next one starts.
    line.setLineWidth(width);
    // Word wrap does not split a word that is too wide but lets it stick out, so this catches text
    // that has no place to break.
    EXPECT_LE(line.naturalTextWidth(), width) << "a line is wider than its label";
    lines.push_back(label.text().mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

// The last character of a text that shows, or a null one.
QChar lastShown(const QString& text) {
  // Walks back from the end past the word joiners (U+2060), which have no width and would hide the
  // character the reader sees before a break. An empty text, or one of joiners alone, gives the
  // null character, which does not count as part of a word.
  for (auto at = text.size(); at > 0; --at) {
    if (text[at - 1] != QChar(0x2060)) return text[at - 1];
  }
  return {};
}

// Every line of words in the dialog wraps within it, between words: never inside idcard-query
// or [::1], a path only after a "/", Chinese text between its characters.
TEST(SettingsDialogOpeningTest, LinesBreakBetweenWords) {
  kit::TemporaryFolder folder;
  const std::string path =
      folder.filePath("a-rather-long-folder-name/for-the-settings/idcard-query/settings.ini");
  // Printable ASCII without the space, 0x21 to 0x7E. Chinese characters lie outside it, so a break
  // beside one is accepted.
  const auto isWordCharacter = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; };
  for (const char* locale : {"C.UTF-8", "zh_CN.UTF-8"}) {
    SCOPED_TRACE(locale);
    // Built before the dialog and destroyed after it, so the dialog lives entirely under this
    // locale.
    const kit::MessagesLocale messagesLocale(locale);
    SettingsDialog dialog(path, SettingsOpening::CodeRefused, "https://idcard.example.com");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 2000));
    dialog.findChild<QLineEdit*>(QStringLiteral("appCode"))->setText(QString::fromLatin1(kCode));
    // A refused scheme fills the problem line, and the refused opening fills its own label, so all
    // four labels below have text to wrap.
    dialog.findChild<QLineEdit*>(QStringLiteral("baseAddress"))
        ->setText(QStringLiteral("ftp://idcard.example.com"));
    for (const char* name : {"heading", "where", "refused", "problem"}) {
      SCOPED_TRACE(name);
      auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(label->wordWrap());
      EXPECT_FALSE(label->text().isEmpty());
      // Lines that fit the label prove nothing if the label itself reaches beyond the dialog.
      EXPECT_LE(label->geometry().right(), dialog.width());
      const std::vector<QString> lines = laidOutLines(*label, label->contentsRect().width());
      for (std::size_t at = 1; at < lines.size(); ++at) {
        const QChar before = lastShown(lines[at - 1]);
        const QChar after = lines[at].front();
        // A break between "idcard-" and "query" has word characters on both sides and fails. One
        // after "settings/" passes because of the slash, and one after a space passes because a
        // space is not a word character.
        const bool insideWord =
            isWordCharacter(before) && isWordCharacter(after) && before != QLatin1Char('/');
        EXPECT_FALSE(insideWord) << lines[at - 1].toStdString() << " | " << lines[at].toStdString();
      }
    }
    // The long lines do wrap, so the check above has breaks to look at.
    EXPECT_GT(
        laidOutLines(*dialog.findChild<QLabel*>(QStringLiteral("where")),
                     dialog.findChild<QLabel*>(QStringLiteral("where"))->contentsRect().width())
            .size(),
        1u);
  }
}

}  // namespace
}  // namespace idq
