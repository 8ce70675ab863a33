#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace idq {

// The first start's dialog: the application code (hidden unless the user asks to see it) and
// the service's base address, with a line that says what is wrong with them as they are
// typed, by the same rule that checks the settings file. Save writes the file and accepts;
// Cancel and Esc reject and write nothing.
class SettingsDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(SettingsDialog)

 public:
  explicit SettingsDialog(std::string path, QWidget* parent = nullptr);

 protected:
  void accept() override;

 private:
  void createControls();
  void check();

  std::string path_;
  QLabel* heading_ = nullptr;
  QLabel* codeLabel_ = nullptr;
  QLineEdit* codeEdit_ = nullptr;
  QCheckBox* showCode_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QLineEdit* addressEdit_ = nullptr;
  QLabel* problem_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace idq
