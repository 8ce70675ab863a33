#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace idq {

// The result label: a vertical three-colour gradient under a text drawn twice, first in white
// one pixel right and down, then in the text colour. Lines are centred, wrapped to the width,
// broken at their line breaks, and start at the top. Only the start of a long text is laid
// out, so a huge answer cannot stall painting. A right click opens a menu whose one entry,
// 复制, copies the text to the clipboard; the label takes no focus and has no selection.
class ResultLabel : public QWidget {
 public:
  // The most UTF-16 units laid out and painted; far more than the label's area can show.
  static constexpr int kShownLength = 4096;

  explicit ResultLabel(QWidget* parent = nullptr);

  // Replaces the text and redraws; CR LF and LF both break lines.
  void setText(const QString& text);
  // The whole text last set.
  [[nodiscard]] const QString& text() const { return text_; }
  // What is painted: the text, or its first kShownLength units when longer, cut back by one
  // rather than split a surrogate pair or a CR LF pair.
  [[nodiscard]] const QString& shownText() const { return shown_; }

  // Lays out and draws each line of the sample as the label would, off the screen, so that the
  // faces and glyphs it needs are ready before the label first shows such a text.
  void prepareGlyphs(const QString& sample);

  // Runs after each paint with what was painted; an empty one does nothing.
  void setPaintedReport(std::function<void(const QString& shown)> report);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The gradient for the current size, drawn once rather than row by row at every paint.
  const QImage& background();

  QString text_;
  QString shown_;
  QImage background_;
  std::function<void(const QString&)> paintedReport_;
};

}  // namespace idq
