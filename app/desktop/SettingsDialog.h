#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace idq {

struct AppState;

// Why the settings dialog opens.
enum class SettingsOpening {
  // No settings file yet: both fields empty.
  FirstStart,
  // To change the existing file: its address filled in, the code field empty; left empty, it
  // keeps the code the file holds.
  Existing,
  // The service refused the code in use: as Existing, with a line that says so.
  CodeRefused,
};

// The settings dialog: the application code (hidden unless the user asks to see it) and the
// service's base address, with a line that says what is wrong with them once the user types,
// by the same rule that checks the settings file. Save writes the file, reads it back and
// accepts; when the save fails or reads back otherwise the dialog stays open and says why.
// Cancel and Esc reject and write nothing.
class SettingsDialog : public QDialog {
 public:
  explicit SettingsDialog(std::string path, QWidget* parent = nullptr);
  // `address` fills the address field; the code field starts empty and has the focus.
  SettingsDialog(std::string path, SettingsOpening opening, const std::string& address,
                 QWidget* parent = nullptr);

  // After the service refused the code: the dialog over `window`, filled with the address in
  // use. Once saved, the state's constant members are refilled from the file, so the next
  // query uses the new code. False when the user cancelled, and nothing changes.
  static bool mendRefusedCode(const std::string& path, AppState& state, QWidget& window);
  // The dialog for the existing file, as `idcard-query --settings` opens it; false when the
  // user cancelled.
  static bool editFile(const std::string& path);

 protected:
  void accept() override;

 private:
  void createControls(SettingsOpening opening);
  // The code to save: the one typed, or the one kept when none is.
  [[nodiscard]] std::string code() const;
  [[nodiscard]] std::string address() const;
  void check();

  std::string path_;
  // The existing file's code, saved again when the code field is left empty.
  std::string keptCode_;
  bool typed_ = false;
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
