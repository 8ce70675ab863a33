#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

namespace idq {

// The notice shown when the service gives back nothing: a picture at the top-left and a red
// two-sentence text under it. Modal, with no owner; Esc or the close button ends it.
class NoticeWindow : public QDialog {
 public:
  // A null picture leaves only the background.
  explicit NoticeWindow(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QLabel* noticeLabel_ = nullptr;
};

}  // namespace idq
