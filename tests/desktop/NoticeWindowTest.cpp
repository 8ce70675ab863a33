#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/desktop/NoticePicture.h"
#include "app/desktop/NoticeWindow.h"
#include "app/desktop/WindowLook.h"
#include "tests/kit/ShownTexts.h"

namespace idq {
namespace {

const QString kLabelName = QString::fromUtf8("标签1");

TEST(NoticePictureTest, BuiltInPictureIs194By323Rgb) {
  const QImage picture = NoticePicture::builtIn();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(194, 323));
  EXPECT_EQ(picture.format(), QImage::Format_RGB888);
}

TEST(NoticePictureTest, BadBytesGiveANullImage) {
  static const unsigned char notPng[] = "GIF89a, not a PNG at all";
  static const unsigned char signatureOnly[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  struct Case {
    const char* name;
    const unsigned char* data;
    std::size_t size;
  };
  const Case cases[] = {
      {"no bytes", nullptr, 0},
      {"not a PNG", notPng, sizeof notPng},
      {"signature only", signatureOnly, sizeof signatureOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(NoticePicture::decode(c.data, c.size).isNull());
  }
}

QImage render(QWidget& window) {
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(NoticeWindowTest, LayoutTextAndColours) {
  NoticeWindow notice(NoticePicture::builtIn());
  notice.show();
  EXPECT_EQ(notice.frameGeometry().size(), QSize(203, 414));
  EXPECT_EQ(notice.minimumSize(), notice.maximumSize());
  EXPECT_EQ(notice.windowTitle(), QStringLiteral(" "));
  EXPECT_FALSE(notice.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(notice.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(notice.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(notice.isModal());
  EXPECT_EQ(notice.parentWidget(), nullptr);

  auto* label = notice.findChild<QLabel*>(kLabelName);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->geometry(), QRect(11, 328, 176, 56));
  EXPECT_EQ(label->text(), QString::fromStdString(kit::kNoticeUtf8));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(label->wordWrap());
  EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(label->font(), WindowLook::defaultFont());
  // All four lines of the wrapped text fit the label.
  const QRect needed =
      label->fontMetrics().boundingRect(QRect(0, 0, 176, 1000), Qt::TextWordWrap, label->text());
  EXPECT_LE(needed.height(), 56);
  EXPECT_GE(needed.height(), 3 * label->fontMetrics().lineSpacing());
}

TEST(NoticeWindowTest, PictureAtTopLeftAndBackgroundElsewhere) {
  const QImage picture = NoticePicture::builtIn();
  NoticeWindow notice(picture);
  notice.show();
  const QImage shown = render(notice);
  const QColor background = WindowLook::buttonFace();
  for (const QPoint point :
       {QPoint(0, 0), QPoint(193, 0), QPoint(97, 160), QPoint(0, 322), QPoint(193, 322)}) {
    SCOPED_TRACE(point.x() * 1000 + point.y());
    EXPECT_EQ(shown.pixelColor(point), picture.pixelColor(point));
  }
  EXPECT_EQ(shown.pixelColor(195, 10), background);
  EXPECT_EQ(shown.pixelColor(100, 325), background);
}

TEST(NoticeWindowTest, UndecodablePictureLeavesOnlyTheBackground) {
  NoticeWindow notice{QImage()};
  notice.show();
  const QImage shown = render(notice);
  const QColor background = WindowLook::buttonFace();
  for (int y = 0; y < 323; ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      ASSERT_EQ(shown.pixelColor(x, y), background) << x << "," << y;
    }
  }
  EXPECT_TRUE(notice.findChild<QLabel*>(kLabelName)->isVisible());
}

TEST(NoticeWindowTest, EscEndsTheModalLoop) {
  NoticeWindow notice(NoticePicture::builtIn());
  QTimer::singleShot(20, [&] { QTest::keyClick(&notice, Qt::Key_Escape); });
  notice.exec();
  EXPECT_FALSE(notice.isVisible());
}

}  // namespace
}  // namespace idq
