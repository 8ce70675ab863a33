#include "app/SettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>

#include "app/Messages.h"
#include "app/OuterFrame.h"
#include "app/WindowLook.h"
#include "app/query/Settings.h"

namespace idq {
namespace {

const QSize kOuterSize(460, 270);

}  // namespace

SettingsDialog::SettingsDialog(std::string path, QWidget* parent)
    : QDialog(parent), path_(std::move(path)) {
  WindowLook::makePlainWindow(*this);
  createControls();
  OuterFrame::keep(*this, kOuterSize);
  check();
}

void SettingsDialog::createControls() {
  heading_ = new QLabel(tr("Lookup service settings"), this);
  heading_->setObjectName(QStringLiteral("heading"));
  heading_->setFont(WindowLook::titleFont());
  WindowLook::setTextColour(*heading_, QColor(88, 48, 224));
  auto* where = new QLabel(
      tr("They are saved, readable by you alone, in %1").arg(QString::fromStdString(path_)), this);
  where->setWordWrap(true);
  where->setTextFormat(Qt::PlainText);

  codeLabel_ = new QLabel(tr("Application code:"), this);
  codeEdit_ = new QLineEdit(this);
  codeEdit_->setObjectName(QStringLiteral("appCode"));
  codeEdit_->setEchoMode(QLineEdit::Password);
  codeLabel_->setBuddy(codeEdit_);
  showCode_ = new QCheckBox(tr("Show the code"), this);
  showCode_->setObjectName(QStringLiteral("showCode"));
  connect(showCode_, &QCheckBox::toggled, this, [this](bool shown) {
    codeEdit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });

  addressLabel_ = new QLabel(tr("Service address:"), this);
  addressEdit_ = new QLineEdit(this);
  addressEdit_->setObjectName(QStringLiteral("baseAddress"));
  addressEdit_->setPlaceholderText(QStringLiteral("https://"));
  addressLabel_->setBuddy(addressEdit_);

  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setTextFormat(Qt::PlainText);
  WindowLook::setTextColour(*problem_, QColor(192, 0, 0));

  buttons_ = new QDialogButtonBox(this);
  save_ = buttons_->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
  save_->setObjectName(QStringLiteral("save"));
  save_->setDefault(true);
  QPushButton* cancel = buttons_->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(buttons_, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->addWidget(heading_, 0, 0, 1, 2);
  layout->addWidget(where, 1, 0, 1, 2);
  layout->addWidget(codeLabel_, 2, 0);
  layout->addWidget(codeEdit_, 2, 1);
  layout->addWidget(showCode_, 3, 1);
  layout->addWidget(addressLabel_, 4, 0);
  layout->addWidget(addressEdit_, 4, 1);
  layout->addWidget(problem_, 5, 0, 1, 2);
  layout->setRowStretch(5, 1);
  layout->addWidget(buttons_, 6, 0, 1, 2);

  connect(codeEdit_, &QLineEdit::textChanged, this, &SettingsDialog::check);
  connect(addressEdit_, &QLineEdit::textChanged, this, &SettingsDialog::check);
  setTabOrder(codeEdit_, addressEdit_);
  setTabOrder(addressEdit_, showCode_);
  codeEdit_->setFocus();
}

// The same rule as the file check, so nothing can be saved that the next start would refuse.
void SettingsDialog::check() {
  const SettingsProblem problem = Settings::checkValues(
      codeEdit_->text().toStdString(), addressEdit_->text().trimmed().toStdString());
  problem_->setText(messages::settingsEntryProblem(problem));
  save_->setEnabled(problem.isNone());
}

void SettingsDialog::accept() {
  const SettingsProblem problem = Settings::write(path_, codeEdit_->text().toStdString(),
                                                  addressEdit_->text().trimmed().toStdString());
  if (!problem.isNone()) {
    problem_->setText(messages::settingsProblem(problem));
    return;
  }
  QDialog::accept();
}

}  // namespace idq
