#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/desktop/DialogOverWindow.h"

namespace idq {
namespace {

// Runs `call` from the dialog's loop once the dialog shows.
void whenShown(QDialog& dialog, std::function<void()> call) {
  auto* poll = new QTimer(&dialog);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &dialog, call = std::move(call)] {
    if (!dialog.isVisible()) return;
    poll->stop();
    call();
  });
  poll->start(10);
}

// A dialog with a field that has its focus.
struct FieldDialog {
  explicit FieldDialog(QWidget& window) : dialog(&window) {
    field = new QLineEdit(&dialog);
    field->setFocus();
  }
  QDialog dialog;
  QLineEdit* field = nullptr;
};

// Opened while the user works in another window, the dialog is not modal (Qt would have the
// window manager activate it), so the window it opens over is held for it instead: no input
// reaches the window and it does not close, until the dialog ends with its result. Whether the
// window manager leaves the keyboard where it was is the end-to-end test's, under openbox; this
// platform activates every window it shows.
TEST(DialogOverWindowTest, HoldsTheWindowUntilTheDialogEnds) {
  const struct {
    const char* name;
    bool accept;
    int result;
  } rows[] = {
      {"accepted", true, QDialog::Accepted},
      {"cancelled", false, QDialog::Rejected},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("query"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_FALSE(window.isActiveWindow());

    FieldDialog opened(window);
    bool windowOpen = false;
    whenShown(opened.dialog, [&] {
      QTest::mouseClick(button, Qt::LeftButton);
      QTest::keyClick(button, Qt::Key_Space);
      window.close();
      windowOpen = window.isVisible();
      QTest::keyClicks(opened.field, "typed here");
      if (row.accept) {
        opened.dialog.accept();
      } else {
        QTest::keyClick(opened.field, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(execOverWindow(opened.dialog, window), row.result);

    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(windowOpen);
    EXPECT_EQ(opened.field->text(), QStringLiteral("typed here"));
    EXPECT_FALSE(opened.dialog.isVisible());
    // Once the dialog is over, the window is the user's again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
  }
}

}  // namespace
}  // namespace idq
