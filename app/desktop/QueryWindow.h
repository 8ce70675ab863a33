#pragma once

#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;

namespace idq {

class ResultLabel;

// The start window: a title, the card-number edit box, the query button and the result label
// in its group box. Esc closes it; Tab moves between the box and the button; Enter does nothing.
class QueryWindow : public QWidget {
 public:
  // Later leaves the controls to createControls(), so that the window can be mapped first and
  // the fonts and controls made while the window manager puts its frame round it.
  enum class Controls { Now, Later };

  explicit QueryWindow(Controls controls = Controls::Now);

  // Makes the controls unless they exist, and shows them when the window is already shown.
  void createControls();
  [[nodiscard]] bool hasControls() const { return resultLabel_ != nullptr; }

  // Runs after every change of the edit box's text; an empty handler does nothing.
  void setCardNumberChanged(std::function<void()> handler);
  // Runs when the query button is clicked; an empty handler does nothing.
  void setQueryClicked(std::function<void()> handler);

  // The edit box's text; empty when the box is empty.
  [[nodiscard]] QString cardNumber() const;
  // Replaces the result label's text and redraws it.
  void setResult(const QString& text);
  [[nodiscard]] ResultLabel& resultLabel() { return *resultLabel_; }

 private:
  QLabel* titleLabel_ = nullptr;
  QLabel* numberLabel_ = nullptr;
  QLineEdit* cardNumberEdit_ = nullptr;
  QPushButton* queryButton_ = nullptr;
  QGroupBox* resultGroup_ = nullptr;
  ResultLabel* resultLabel_ = nullptr;
  std::function<void()> cardNumberChanged_;
  std::function<void()> queryClicked_;
};

}  // namespace idq
