#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/desktop/ResultLabel.h"
#include "app/desktop/WindowLook.h"
#include "tests/kit/ShownTexts.h"

namespace idq {
namespace {

const QString kHeading = QString::fromStdString(kit::kHeadingUtf8);

// The gradient as the formula gives it, computed here independently: row d from the bottom,
// half = H / 2, k = d / half, fraction (d mod half) / half, cut towards zero.
QColor expectedRow(int fromBottom, int height) {
  const int colours[3][3] = {{45, 158, 168}, {138, 217, 223}, {45, 158, 168}};
  const int half = height / 2;
  const int k = fromBottom / half;
  if (k >= 2) return {colours[2][0], colours[2][1], colours[2][2]};
  const double fraction = static_cast<double>(fromBottom % half) / half;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    rgb[i] = static_cast<int>(colours[k][i] + (colours[k + 1][i] - colours[k][i]) * fraction);
  }
  return {rgb[0], rgb[1], rgb[2]};
}

QImage render(ResultLabel& label) {
  return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ResultLabelTest, GradientRowsFollowTheFormula) {
  struct Case {
    const char* name;
    int height;
  };
  // The label's own height, and an odd one whose top row reaches k = 2.
  for (const Case& size : {Case{"label height 104", 104}, Case{"odd height 105", 105}}) {
    SCOPED_TRACE(size.name);
    ResultLabel label;
    label.setFont(WindowLook::defaultFont());
    label.resize(312, size.height);
    const QImage image = render(label);
    ASSERT_EQ(image.height(), size.height);
    for (int y = 0; y < size.height; ++y) {
      const QColor expected = expectedRow(size.height - 1 - y, size.height);
      for (int x : {0, 156, 311}) {
        ASSERT_EQ(image.pixelColor(x, y), expected) << "row " << y << " column " << x;
      }
    }
  }
}

TEST(ResultLabelTest, NamedRowsHaveTheirColours) {
  ResultLabel label;
  label.resize(312, 104);
  const QImage image = render(label);
  struct Row {
    const char* name;
    int y;
    QColor colour;
  };
  const Row rows[] = {
      {"bottom edge", 103, {45, 158, 168}},
      {"lightest, at half height from the bottom", 103 - 52, {138, 217, 223}},
      {"one row below it", 103 - 51, {136, 215, 221}},  // 45 + 93*51/52 cut to 136
      {"top edge", 0, {46, 159, 169}},                  // 138 - 93*51/52 cut to 46
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(image.pixelColor(10, row.y), expectedRow(103 - row.y, 104));
    EXPECT_EQ(image.pixelColor(10, row.y), row.colour);
  }
}

// Pixels far from every colour of the gradient: the white copy and the violet text, with some
// room for antialiased edges.
struct Ink {
  QRect white;
  QRect violet;
};

Ink findInk(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The gradient's red never passes 138 and the text's is 144: more is the white copy.
      if (c.red() > 180 && c.green() > 200) ink.white |= QRect(x, y, 1, 1);
      // The gradient's green never drops below 158.
      if (c.green() < 80 && c.blue() > 200) ink.violet |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

TEST(ResultLabelTest, TextIsVioletOverAWhiteCopyOnePixelRightAndDown) {
  ResultLabel label;
  label.setFont(WindowLook::defaultFont());
  label.resize(312, 104);
  label.setText(kHeading);
  const QImage image = render(label);
  const Ink ink = findInk(image);
  ASSERT_FALSE(ink.violet.isEmpty());
  ASSERT_FALSE(ink.white.isEmpty());
  // The white copy sticks out exactly one pixel to the right and below.
  EXPECT_EQ(ink.white.right(), ink.violet.right() + 1);
  EXPECT_EQ(ink.white.bottom(), ink.violet.bottom() + 1);
  EXPECT_EQ(ink.white.left(), ink.violet.left() + 1);
  EXPECT_EQ(ink.white.top(), ink.violet.top() + 1);
  // Centred, below two empty lines.
  EXPECT_NEAR(ink.violet.center().x(), 156, 2);
  const int lineSpacing = QFontMetrics(label.font()).lineSpacing();
  EXPECT_GE(ink.violet.top(), 2 * lineSpacing);
  EXPECT_LT(ink.violet.top(), 3 * lineSpacing);
}

// Where two pictures of the same size first differ, or "none".
std::string firstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "size";
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return std::to_string(x) + ", " + std::to_string(y);
    }
  }
  return "none";
}

// The label lays its text out once for both copies; what it paints is exactly what two
// drawText calls with its alignment and wrapping paint over the gradient.
TEST(ResultLabelTest, PaintsWhatDrawingTheTextTwiceWouldPaint) {
  ResultLabel label;
  label.setFont(WindowLook::defaultFont());
  label.resize(312, 104);
  const QString answer =
      QString::fromStdString(kit::shownUtf8(kit::beijingAnswer("110101199003071234")));
  struct Case {
    const char* name;
    QString text;
  };
  const Case cases[] = {
      {"empty", QString()},
      {"the heading", kHeading},
      {"an answer", answer},
      {"a long line that wraps",
       QString::fromUtf8("北京市东城区景山前街4号 Jingshan No. 4, ").repeated(6)},
      {"a lone LF and a lone CR", QString::fromUtf8("a\nb\rc")},
      {"tabs and an ampersand", QString::fromUtf8("a\tb\t\tc & d &e")},
      {"length variants",
       QString::fromUtf8("long variant") + QChar(0x9C) + QString::fromUtf8("short")},
      {"the start of a long text",
       QString::fromUtf8("身份证 110101 北京市东城区\r\n").repeated(400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label.setText(c.text);
    QImage expected(label.size(), QImage::Format_RGB32);
    {
      QPainter painter(&expected);
      for (int y = 0; y < 104; ++y) painter.fillRect(0, y, 312, 1, expectedRow(103 - y, 104));
      QString lines = label.shownText();
      lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
      painter.setFont(label.font());
      painter.setPen(QColor(255, 255, 255));
      painter.drawText(label.rect().translated(1, 1), flags, lines);
      painter.setPen(QColor(144, 0, 255));
      painter.drawText(label.rect(), flags, lines);
    }
    EXPECT_EQ(firstDifference(render(label), expected), "none");
  }
}

TEST(ResultLabelTest, LinesBreakAtLineBreaksAndWrapToTheWidth) {
  ResultLabel label;
  label.setFont(WindowLook::defaultFont());
  label.resize(312, 104);
  const int lineSpacing = QFontMetrics(label.font()).lineSpacing();
  struct Case {
    const char* name;
    QString text;
    int lines;
  };
  const Case cases[] = {
      {"one line", QString::fromUtf8("国"), 1},
      {"CR LF breaks", QString::fromUtf8("国\r\n国\r\n国"), 3},
      {"too wide wraps", QString(60, QChar(0x56FD)), 3},  // 60 x 12 px over 312 px
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label.setText(c.text);
    const Ink ink = findInk(render(label));
    ASSERT_FALSE(ink.violet.isEmpty());
    EXPECT_LT(ink.violet.top(), lineSpacing);  // starts at the top
    EXPECT_EQ((ink.violet.bottom() + lineSpacing / 2) / lineSpacing, c.lines);
    EXPECT_LE(ink.white.right(), 311);
  }
}

// Mixed ASCII, Chinese and line breaks, repeated to the given length in UTF-16 units.
QString mixedText(int length) {
  const QString piece = QString::fromUtf8("身份证 110101 北京市东城区\r\n");
  QString text;
  text.reserve(length);
  while (text.size() < length) text += piece;
  text.truncate(length);
  return text;
}

TEST(ResultLabelTest, OnlyTheStartOfALongTextIsShown) {
  constexpr int bound = ResultLabel::kShownLength;
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
  const QString tail(100, QChar(u'z'));
  struct Case {
    const char* name;
    QString text;
    int shownLength;
  };
  const Case cases[] = {
      {"empty", QString(), 0},
      {"short", kHeading, 11},
      {"exactly the bound", mixedText(bound), bound},
      {"one unit over", mixedText(bound + 1), bound},
      {"a mebibyte", mixedText(1 << 20), bound},
      {"pair across the bound", QString(bound - 1, u'a') + pair + tail, bound - 1},
      {"pair ending at the bound", QString(bound - 2, u'a') + pair + tail, bound},
      {"CR LF across the bound", QString(bound - 1, u'a') + "\r\n" + tail, bound - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultLabel label;
    label.setText(c.text);
    EXPECT_EQ(label.text(), c.text);
    EXPECT_EQ(label.shownText(), c.text.left(c.shownLength));
  }
}

TEST(ResultLabelTest, PaintedReportHoldsOnlyTheStartOfAMebibyteText) {
  const QString text = mixedText(1 << 20);
  ResultLabel label;
  QString painted;
  int reports = 0;
  label.setPaintedReport([&](const QString& shown) {
    painted = shown;
    ++reports;
  });
  label.setFont(WindowLook::defaultFont());
  label.resize(312, 104);
  label.setText(text);
  static_cast<void>(render(label));

  EXPECT_EQ(reports, 1);
  EXPECT_LE(painted.size(), ResultLabel::kShownLength);
  EXPECT_GT(painted.size(), ResultLabel::kShownLength - 2);
  EXPECT_TRUE(text.startsWith(painted));
}

// Runs `shown` on the popup menu once it shows, from the menu's own loop; the watch ends with
// `owner`.
void whenMenuShows(QObject& owner, const std::function<void(QMenu&)>& shown) {
  auto* poll = new QTimer(&owner);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, shown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    shown(*menu);
  });
  poll->start(10);
}

// The one entry copies the text, its lines as the label breaks them, to the clipboard; the
// label stays out of the focus chain.
TEST(ResultLabelTest, ARightClickOffersOneEntryThatCopiesTheText) {
  const struct {
    const char* name;
    QString text;
    bool enabled;
    QString copied;
  } rows[] = {
      {"an answer's lines",
       QString::fromUtf8("\r\n\r\n身份证号码：110101 性别：男\r\n年龄：36\r\n"), true,
       QString::fromUtf8("\n\n身份证号码：110101 性别：男\n年龄：36\n")},
      {"the heading", kHeading, true, QString(kHeading).replace("\r\n", "\n")},
      {"nothing yet", QString(), false, QStringLiteral("before")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget window;
    window.resize(380, 250);
    auto* label = new ResultLabel(&window);
    label->setGeometry(32, 104, 312, 104);
    label->setText(row.text);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Clipboard);

    QStringList entries;
    bool enabled = !row.enabled;
    whenMenuShows(window, [&](QMenu& menu) {
      for (const QAction* action : menu.actions()) entries.push_back(action->text());
      QAction* copy = menu.actions().value(0);
      enabled = copy != nullptr && copy->isEnabled();
      if (enabled) {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(copy).center());
      } else {
        menu.close();
      }
    });
    // What a right click gives the label; the X server's own click is the end-to-end test's.
    const QPoint point(150, 50);
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, label->mapToGlobal(point));
    QApplication::sendEvent(label, &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));

    EXPECT_EQ(entries, QStringList{QString::fromUtf8("复制")});
    EXPECT_EQ(enabled, row.enabled);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), row.copied);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(label->text(), row.text);
  }
}

}  // namespace
}  // namespace idq
