#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop/NoticeWindow.h"
#include "app/desktop/QueryProgram.h"
#include "app/desktop/QueryWindow.h"
#include "app/desktop/ResultLabel.h"
#include "app/desktop/WindowLook.h"
#include "app/query/AppState.h"
#include "app/settings/Settings.h"
#include "tests/kit/QueryFakes.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/TemporaryFolder.h"
#include "text/TextOps.h"
#include "web/WebSendGate.h"

namespace idq {
namespace {

using kit::FixedDocuments;
using kit::FixedFetch;
using kit::PassThroughDecoding;

const QString kTitleName = QString::fromUtf8("标签1");
const QString kNumberName = QString::fromUtf8("标签2");
const QString kEditName = QString::fromUtf8("编辑框1");
const QString kButtonName = QString::fromUtf8("按钮1");
const QString kGroupName = QString::fromUtf8("分组框1");
const QString kResultName = QString::fromUtf8("查询结果1");

const QString kHeading = QString::fromStdString(kit::kHeadingUtf8);

// Runs the call on the windows' thread, from its event loop: posted from the fetching thread,
// it runs while the click waits for the request.
void onWindowsThread(std::function<void()> call) {
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

// Runs `shown` for each notice once it shows, from the notice's own loop.
class NoticeWatch : public QObject {
 public:
  explicit NoticeWatch(std::function<void(NoticeWindow&)> shown) : shown_(std::move(shown)) {
    qApp->installEventFilter(this);
  }
  ~NoticeWatch() override { qApp->removeEventFilter(this); }
  NoticeWatch(const NoticeWatch&) = delete;
  NoticeWatch& operator=(const NoticeWatch&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* notice = dynamic_cast<NoticeWindow*>(watched)) {
      QMetaObject::invokeMethod(
          this,
          [this, notice = QPointer<NoticeWindow>(notice)] {
            if (notice) shown_(*notice);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void(NoticeWindow&)> shown_;
};

// One program over fixed providers, with a settings file of its own.
class QueryProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string home = kit::writeSettingsFile(
        folder.filePath("config"), "7c3a9e2f51b84d06a8e5f13c92b07d4e", "https://lookup.example");
    ASSERT_FALSE(home.empty());
    settings = Settings::read(Settings::pathIn(home));
    ASSERT_TRUE(settings.isValid()) << static_cast<int>(settings.problem().fault);
    program = std::make_unique<QueryProgram>(state, settings, fetch, decoding, documents);
  }

  QueryWindow& window() { return program->window(); }
  template <typename Widget>
  Widget* control(const QString& name) {
    auto* widget = window().findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  QString resultText() { return control<ResultLabel>(kResultName)->text(); }
  void showAndActivate() {
    program->show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 2000));
  }

  kit::TemporaryFolder folder;
  Settings settings;
  AppState state;
  FixedFetch fetch;
  PassThroughDecoding decoding;
  FixedDocuments documents;
  std::unique_ptr<QueryProgram> program;
};

TEST_F(QueryProgramTest, WindowIsFixedPlainAndOnTop) {
  program->show();
  // The outer size holds the frame the platform reports.
  EXPECT_EQ(window().frameGeometry().size(), QSize(380, 250));
  EXPECT_EQ(window().minimumSize(), window().size());
  EXPECT_EQ(window().maximumSize(), window().size());
  EXPECT_EQ(window().windowTitle(), QStringLiteral(" "));
  const Qt::WindowFlags flags = window().windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(window().palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  const QRect screen = window().screen()->availableGeometry();
  EXPECT_EQ(window().frameGeometry().center().x() / 2, screen.center().x() / 2);
  EXPECT_EQ(window().frameGeometry().center().y() / 2, screen.center().y() / 2);
}

TEST_F(QueryProgramTest, ControlsHaveTheirPlaceTextAndColour) {
  struct Row {
    QString name;
    QRect geometry;
    QString text;
    QColor colour;
  };
  const Row labels[] = {
      {kTitleName, {59, 4, 264, 40}, QString::fromUtf8("个人身份证查询工具"), {88, 48, 224}},
      {kNumberName,
       {16, 56, 72, 24},
       QString::fromStdString(kit::kLabelsUtf8.cardNumber),
       {128, 0, 0}},
  };
  for (const Row& row : labels) {
    SCOPED_TRACE(row.name.toStdString());
    auto* label = control<QLabel>(row.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), row.geometry);
    EXPECT_EQ(label->text(), row.text);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), row.colour);
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_FALSE(label->wordWrap());
    EXPECT_TRUE(label->isEnabled());
  }

  auto* edit = control<QLineEdit>(kEditName);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->geometry(), QRect(88, 56, 200, 24));
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(edit->hasFrame());
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(edit->font(), WindowLook::defaultFont());

  auto* button = control<QPushButton>(kButtonName);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(296, 51, 72, 32));
  EXPECT_EQ(button->text(), QString::fromUtf8("查询"));
  EXPECT_FALSE(button->autoDefault());
  EXPECT_FALSE(button->isDefault());
  EXPECT_EQ(button->font(), WindowLook::defaultFont());

  auto* group = control<QGroupBox>(kGroupName);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->geometry(), QRect(24, 88, 328, 128));
  EXPECT_EQ(group->title(), QString::fromUtf8("查询结果"));
  EXPECT_EQ(group->alignment(), Qt::AlignLeft);

  auto* result = control<ResultLabel>(kResultName);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->geometry(), QRect(32, 104, 312, 104));
  EXPECT_EQ(result->parentWidget(), &window());
  EXPECT_TRUE(result->text().isEmpty());
  EXPECT_EQ(result->font(), WindowLook::defaultFont());
}

TEST_F(QueryProgramTest, TitleUsesSongFaceAtTwentyNinePixels) {
  auto* title = control<QLabel>(kTitleName);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font().family(), QString::fromUtf8("宋体"));
  const QFontInfo info(title->font());
  EXPECT_EQ(info.pixelSize(), 29);
  EXPECT_EQ(info.weight(), QFont::Normal);
  // The face actually used must carry CJK glyphs.
  const QString face = info.family();
  EXPECT_TRUE(face.contains("Ming") || face.contains("CJK") || face.contains("Song") ||
              face.contains("Hei"))
      << face.toStdString();
  EXPECT_TRUE(QFontMetrics(title->font()).inFont(QChar(0x8EAB)));  // 身
}

TEST_F(QueryProgramTest, TabMovesBetweenEditBoxAndButton) {
  showAndActivate();
  auto* edit = control<QLineEdit>(kEditName);
  auto* button = control<QPushButton>(kButtonName);
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(button->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(edit->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(button->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(edit->hasFocus());
}

TEST_F(QueryProgramTest, AClickOnTheButtonLeavesTheFocusInTheEditBox) {
  fetch.body = Bytes(std::string_view("{}"));
  showAndActivate();
  auto* edit = control<QLineEdit>(kEditName);
  auto* button = control<QPushButton>(kButtonName);
  edit->setFocus();
  QTest::keyClicks(edit, "110101199003071234");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(fetch.calls, 1);
  EXPECT_TRUE(edit->hasFocus());
  // Tab still reaches the button, and Space on it queries.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(button->hasFocus());
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(fetch.calls, 2);
}

TEST_F(QueryProgramTest, CardNumberFollowsTyping) {
  showAndActivate();
  auto* edit = control<QLineEdit>(kEditName);
  edit->setFocus();
  EXPECT_EQ(state.cardNumber, Text());
  for (const char* expected : {"1", "11", "110"}) {
    QTest::keyClick(edit, expected[std::strlen(expected) - 1]);
    EXPECT_EQ(state.cardNumber, Text(expected));
  }
  for (const char* expected : {"11", "1", ""}) {
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(state.cardNumber, Text(expected));
  }
  EXPECT_EQ(fetch.calls, 0);
}

TEST_F(QueryProgramTest, EnterStartsNoQuery) {
  showAndActivate();
  auto* edit = control<QLineEdit>(kEditName);
  auto* button = control<QPushButton>(kButtonName);
  QTest::keyClicks(edit, "110101199003071234");
  for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button)}) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
  }
  EXPECT_EQ(fetch.calls, 0);
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(resultText().isEmpty());
}

TEST_F(QueryProgramTest, EscClosesTheWindow) {
  showAndActivate();
  QTest::keyClick(control<QLineEdit>(kEditName), Qt::Key_Escape);
  EXPECT_FALSE(window().isVisible());
}

TEST_F(QueryProgramTest, ClickShowsTheFourLinesWithBusyCursorDuringTheRequest) {
  fetch.body = Bytes(std::string_view("{}"));
  documents.fields = {{"result.cardNo", "110101199003071234"},
                      {"result.sex", "M"},
                      {"result.length", "18"},
                      {"result.birthday", "1990-03-07"},
                      {"result.province", "P"},
                      {"result.city", "C"},
                      {"result.region", "R"},
                      {"result.area", "A"},
                      {"result.addrCode", "110101"}};
  // The request runs on a thread of its own and is held there; the cursor is looked at on the
  // windows' thread while the click waits for it.
  fetch.held = true;
  Qt::CursorShape during = Qt::ArrowCursor;
  fetch.during = [&] {
    onWindowsThread([&] {
      if (const QCursor* cursor = QGuiApplication::overrideCursor()) during = cursor->shape();
      fetch.release();
    });
  };
  showAndActivate();
  QTest::keyClicks(control<QLineEdit>(kEditName), "110101199003071234");
  QTest::mouseClick(control<QPushButton>(kButtonName), Qt::LeftButton);
  EXPECT_EQ(fetch.calls, 1);
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(resultText(),
            QString::fromStdString(kit::shownUtf8(
                {"110101199003071234", "M", "18", "1990-03-07", "P", "C", "R", "A", "110101"})));
  EXPECT_EQ(state.requestAddress, Text("https://lookup.example/IDcard?cardno=110101199003071234"));
}

// The label shows an answer as the text layer converts it: user-defined GBK codes, which it
// does not take for characters, show as replacement characters.
TEST_F(QueryProgramTest, AnswerWithUserDefinedCodesShowsThemReplaced) {
  fetch.body = Bytes(std::string_view("{}"));
  documents.fields = {{"result.cardNo", "110101199003071234"},
                      {"result.area", "\xAA\xA1\xB2\xE9\xF8\xA1"},
                      {"result.addrCode", "\xA1\x40"}};
  showAndActivate();
  QTest::keyClicks(control<QLineEdit>(kEditName), "110101199003071234");
  QTest::mouseClick(control<QPushButton>(kButtonName), Qt::LeftButton);
  EXPECT_TRUE(resultText().endsWith(QString::fromUtf16(u"地方：\uFFFD查\uFFFD 邮编：\uFFFD\r\n")))
      << resultText().toStdString();
}

// While a request is held, the window still paints, but a second click and typing go nowhere;
// the answer then shows as always, and nothing held back reaches the button afterwards.
TEST_F(QueryProgramTest, ASlowRequestKeepsPaintingAndTakesNoInput) {
  fetch.body = Bytes(std::string_view("{}"));
  documents.fields = {{"result.cardNo", "110101199003071234"}};
  fetch.held = true;
  showAndActivate();
  auto* button = control<QPushButton>(kButtonName);
  auto* edit = control<QLineEdit>(kEditName);
  QTest::keyClicks(edit, "110101199003071234");

  int paints = 0;
  QString lastPainted;
  auto* label = control<ResultLabel>(kResultName);
  label->setPaintedReport([&](const QString& shown) {
    ++paints;
    lastPainted = shown;
  });
  int paintsDuring = 0;
  QString editDuring;
  QString resultDuring = QString::fromUtf8("unread");
  fetch.during = [&] {
    onWindowsThread([&] {
      label->repaint();
      paintsDuring = paints;
      QTest::mouseClick(button, Qt::LeftButton);
      QTest::keyClicks(edit, "99");
      editDuring = edit->text();
      resultDuring = resultText();
      fetch.release();
    });
  };
  QTest::mouseClick(button, Qt::LeftButton);

  EXPECT_GE(paintsDuring, 1) << "no paint during the request";
  EXPECT_EQ(editDuring, QString("110101199003071234"));
  EXPECT_TRUE(resultDuring.isEmpty());
  EXPECT_EQ(fetch.calls, 1);
  const QString answer =
      QString::fromStdString("\r\n\r\n" + kit::kLabelsUtf8.cardNumber + "110101199003071234 ");
  EXPECT_TRUE(resultText().startsWith(answer));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lastPainted.startsWith(answer); }, 2000));
  QCoreApplication::processEvents();
  EXPECT_EQ(fetch.calls, 1);
  EXPECT_TRUE(window().isVisible());
}

// Closing the window while a request is held cancels the request; the window does not come
// back, and nothing more is shown: no answer, no heading, no notice.
TEST_F(QueryProgramTest, ClosingDuringARequestCancelsItAndShowsNothingMore) {
  const std::pair<const char*, std::function<void(QueryWindow&)>> closers[] = {
      {"escape",
       [](QueryWindow& window) {
         QTest::keyClick(window.findChild<QLineEdit*>(kEditName), Qt::Key_Escape);
       }},
      {"close button", [](QueryWindow& window) { window.close(); }},
  };
  for (const auto& [how, close] : closers) {
    SCOPED_TRACE(how);
    AppState closingState;
    FixedFetch heldFetch;
    heldFetch.held = true;
    QueryProgram closing(closingState, settings, heldFetch, decoding, documents);
    closing.show();
    closing.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&closing.window(), 2000));
    QTest::keyClicks(closing.window().findChild<QLineEdit*>(kEditName), "110101199003071234");
    int paintsAfterClose = 0;
    bool closed = false;
    closing.window().resultLabel().setPaintedReport([&](const QString&) {
      if (closed) ++paintsAfterClose;
    });
    bool visibleAfterClose = true;
    heldFetch.during = [&, close = close] {
      onWindowsThread([&] {
        close(closing.window());
        closed = true;
        visibleAfterClose = closing.window().isVisible();
      });
    };
    int notices = 0;
    const NoticeWatch watch([&](NoticeWindow& notice) {
      ++notices;
      notice.close();
    });
    QTest::mouseClick(closing.window().findChild<QPushButton*>(kButtonName), Qt::LeftButton);

    EXPECT_TRUE(heldFetch.cancelled());
    EXPECT_FALSE(visibleAfterClose);
    QCoreApplication::processEvents();
    EXPECT_FALSE(closing.window().isVisible());
    EXPECT_TRUE(closing.window().resultLabel().text().isEmpty());
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(paintsAfterClose, 0);
  }
}

// Both ways of closing the notice return to the query, which then shows the window again.
TEST_F(QueryProgramTest, EmptyAnswerOpensNoticeAndWindowReturnsAfterIt) {
  const std::pair<const char*, std::function<void(QWidget&)>> closers[] = {
      {"escape", [](QWidget& notice) { QTest::keyClick(&notice, Qt::Key_Escape); }},
      {"close button", [](QWidget& notice) { notice.close(); }},
  };
  showAndActivate();
  QTest::keyClicks(control<QLineEdit>(kEditName), "110101199003071234");
  for (const auto& [how, close] : closers) {
    SCOPED_TRACE(how);
    bool sawNotice = false;
    bool queryWindowHidden = false;
    QString noticeText;
    const NoticeWatch watch([&, close = close](NoticeWindow& notice) {
      sawNotice = QApplication::activeModalWidget() == &notice;
      queryWindowHidden = !window().isVisible();
      if (auto* label = notice.findChild<QLabel*>(kTitleName)) noticeText = label->text();
      close(notice);
    });
    QTest::mouseClick(control<QPushButton>(kButtonName), Qt::LeftButton);
    EXPECT_TRUE(sawNotice);
    EXPECT_TRUE(queryWindowHidden);
    EXPECT_TRUE(noticeText.startsWith(QString::fromStdString(kit::kNoticeUtf8)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(resultText(), kHeading);
  }
  EXPECT_EQ(fetch.calls, 2);
}

// What another process saves in the settings file reaches the next click, read by the same
// rules as at start; a file those rules refuse leaves the settings last read in use.
TEST_F(QueryProgramTest, TheNextClickUsesTheSettingsFileAsItIsNow) {
  const std::string path = folder.filePath("settings.ini");
  program->followSettingsFile(path);
  fetch.body = Bytes(std::string_view("{}"));
  showAndActivate();
  QTest::keyClicks(control<QLineEdit>(kEditName), "110101199003071234");
  // A second later, as an editor would save it: the clock that stamps files is coarse.
  const auto editInPlace = [&](const std::string& content) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::ofstream(path, std::ios::trunc) << content;
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  };
  const struct {
    const char* name;
    std::function<void()> change;
    const char* code;
    const char* base;
  } steps[] = {
      {"as at start", [] {}, "7c3a9e2f51b84d06a8e5f13c92b07d4e", "https://lookup.example"},
      {"saved anew",
       [&] { EXPECT_TRUE(Settings::write(path, "c0dec0de", "https://other.example").isNone()); },
       "c0dec0de", "https://other.example"},
      {"edited in place to the same length",
       [&] { editInPlace("[service]\nappCode = d0dad0da\nbaseAddress = https://other.example\n"); },
       "d0dad0da", "https://other.example"},
      {"open to others, so refused", [&] { ASSERT_EQ(chmod(path.c_str(), 0666), 0); }, "d0dad0da",
       "https://other.example"},
      {"private again", [&] { ASSERT_EQ(chmod(path.c_str(), 0600), 0); }, "d0dad0da",
       "https://other.example"},
      {"saved anew once more",
       [&] { EXPECT_TRUE(Settings::write(path, "e0e0", "https://lookup.example").isNone()); },
       "e0e0", "https://lookup.example"},
      {"removed", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); }, "e0e0",
       "https://lookup.example"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const int calls = fetch.calls;
    QTest::mouseClick(control<QPushButton>(kButtonName), Qt::LeftButton);
    ASSERT_EQ(fetch.calls, calls + 1);
    EXPECT_EQ(fetch.header, Text(std::string("Authorization:APPCODE ") + step.code));
    EXPECT_EQ(fetch.address, Text(std::string(step.base) + "/IDcard?cardno=110101199003071234"));
  }
}

// A fetch that holds its request at the gate it is given, as the web layer does: it tells what
// reached the gate, what was sent and what was dropped there.
class GatedFetch final : public LookupFetch {
 public:
  FetchResult fetch(const Text& requestAddress, const Text& headerText) override {
    WebSendGate* gate = nullptr;
    {
      const std::lock_guard lock(mutex_);
      gate = gate_;
      ++reached_;
    }
    WebSendGate::Verdict verdict = WebSendGate::Verdict::Send;
    if (gate != nullptr) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      do {
        verdict = gate->awaitSend(deadline);
      } while (verdict == WebSendGate::Verdict::StillClosed &&
               std::chrono::steady_clock::now() < deadline);
    }
    const std::lock_guard lock(mutex_);
    if (verdict != WebSendGate::Verdict::Send) {
      ++dropped_;
      FetchResult held;
      held.heldBack = true;
      held.failure = Text("the request was held back and never sent");
      return held;
    }
    sent_.push_back(concat(headerText, " ", requestAddress).bytes());
    return {Bytes(std::string_view("{}")), 200, Text()};
  }
  void holdSendsAt(WebSendGate* gate) override {
    const std::lock_guard lock(mutex_);
    gate_ = gate;
  }
  [[nodiscard]] bool holdsSends() const override { return true; }

  int reached() {
    const std::lock_guard lock(mutex_);
    return reached_;
  }
  int dropped() {
    const std::lock_guard lock(mutex_);
    return dropped_;
  }
  std::vector<std::string> sent() {
    const std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  std::mutex mutex_;
  WebSendGate* gate_ = nullptr;
  int reached_ = 0;
  int dropped_ = 0;
  std::vector<std::string> sent_;
};

// A whole number typed is looked up ahead, held at the gate: the click sends it, and only it;
// a number typed over, or a code changed before the click, drops it unsent; a number left
// unfinished and typed back keeps it.
TEST_F(QueryProgramTest, AWholeNumberIsLookedUpAheadAndSentOnlyAtItsClick) {
  const std::string path = folder.filePath("settings.ini");
  GatedFetch gated;
  AppState aheadState;
  documents.fields = {{"result.cardNo", "110101199003071234"}};
  QueryProgram ahead(aheadState, settings, gated, decoding, documents);
  ahead.followSettingsFile(path);
  ahead.show();
  ahead.window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ahead.window(), 2000));
  auto* edit = ahead.window().findChild<QLineEdit*>(kEditName);
  auto* button = ahead.window().findChild<QPushButton*>(kButtonName);
  const auto typeOver = [&](const char* number) {
    edit->selectAll();
    QTest::keyClicks(edit, number);
  };
  const auto reached = [&](int count) {
    return QTest::qWaitFor([&] { return gated.reached() == count; }, 2000);
  };
  const std::string first =
      "Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e "
      "https://lookup.example/IDcard?cardno=";

  typeOver("110101199003071234");
  ASSERT_TRUE(reached(1));
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, "4");
  QTest::qWait(50);
  EXPECT_EQ(gated.reached(), 1) << "a number typed back started a second lookup ahead";
  EXPECT_TRUE(gated.sent().empty()) << "sent before the click";
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(gated.sent(), std::vector<std::string>{first + "110101199003071234"});

  typeOver("440304198812120022");
  ASSERT_TRUE(reached(2));
  typeOver("110101199003071234");
  ASSERT_TRUE(reached(3));
  EXPECT_TRUE(QTest::qWaitFor([&] { return gated.dropped() == 1; }, 2000));
  EXPECT_TRUE(Settings::write(path, "e0e0", "https://lookup.example").isNone());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(gated.dropped(), 2) << "the lookup ahead with the old code was sent";
  EXPECT_EQ(
      gated.sent(),
      (std::vector<std::string>{
          first + "110101199003071234",
          "Authorization:APPCODE e0e0 https://lookup.example/IDcard?cardno=110101199003071234"}));
}

}  // namespace
}  // namespace idq
