#pragma once

#include <QString>
#include <QWidget>

namespace idq {

// The result label: a vertical three-colour gradient under a text drawn twice, first in white
// one pixel right and down, then in the text colour. Lines are centred, wrapped to the width,
// broken at their line breaks, and start at the top.
class ResultLabel : public QWidget {
 public:
  explicit ResultLabel(QWidget* parent = nullptr);

  // Replaces the text and redraws; CR LF and LF both break lines.
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void reportPainted();

  QString text_;
  QString reported_;
  bool reportedOnce_ = false;
};

}  // namespace idq
