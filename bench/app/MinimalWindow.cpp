// The yardstick for the desktop program's start-up: a minimal Qt Widgets program that shows one
// window with one label, using the same two faces ("宋体" at 12 and at 29 pixels). Like the
// program, it writes IDQ_PAINTED_TEXT_FILE once its label has painted.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPaintEvent>
#include <QSaveFile>

namespace {

QFont song(int pixelSize) {
  const QString family = QString::fromUtf8("宋体");
  QFont::insertSubstitutions(family, {QStringLiteral("AR PL UMing CN")});
  QFont font(family);
  font.setPixelSize(pixelSize);
  return font;
}

class ReportingLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (reported_) return;
    reported_ = true;
    QSaveFile file(qEnvironmentVariable("IDQ_PAINTED_TEXT_FILE"));
    if (file.open(QIODevice::WriteOnly)) {
      file.write(text().toUtf8());
      file.commit();
    }
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setFont(song(12));
  window.setFixedSize(380, 250);
  ReportingLabel label(QString::fromUtf8("个人身份证查询工具"), &window);
  label.setFont(song(29));
  label.setGeometry(59, 4, 264, 40);
  window.show();
  return application.exec();
}
