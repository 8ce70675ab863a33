// The yardstick for the desktop program: a minimal Qt Widgets program that shows one window
// with one label, using the same two faces ("宋体" at 12 and at 29 pixels). With --click it
// also has a button where the query button is and a label where the result label is, and each
// click puts the other of two four-line texts like the program's answers into that label.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <cstring>
#include <string>

#include "tests/kit/ShownTexts.h"

namespace {

QFont song(int pixelSize) {
  const QString family = QString::fromUtf8("宋体");
  QFont::insertSubstitutions(family, {QStringLiteral("AR PL UMing CN")});
  QFont font(family);
  font.setPixelSize(pixelSize);
  return font;
}

const std::string kAnswers[] = {
    "\n\n" + idq::kit::resultLines(idq::kit::kLabelsUtf8,
                                   idq::kit::beijingAnswer("110101199003071234"), "\n"),
    "\n\n" + idq::kit::resultLines(idq::kit::kLabelsUtf8,
                                   idq::kit::shenzhenAnswer("440304198812120022"), "\n"),
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const bool clicks = argc > 1 && std::strcmp(argv[1], "--click") == 0;
  QWidget window;
  window.setFont(song(12));
  window.setFixedSize(380, 250);
  QLabel label(QString::fromUtf8("个人身份证查询工具"), &window);
  label.setFont(song(29));
  label.setGeometry(59, 4, 264, 40);
  if (clicks) {
    auto* button = new QPushButton(QString::fromUtf8("查询"), &window);
    button->setGeometry(296, 51, 72, 32);
    auto* result = new QLabel(&window);
    result->setGeometry(32, 104, 312, 104);
    result->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    result->setWordWrap(true);
    QObject::connect(button, &QPushButton::clicked, result, [result, next = 0]() mutable {
      result->setText(QString::fromStdString(kAnswers[next]));
      next = 1 - next;
    });
  }
  window.show();
  return application.exec();
}
