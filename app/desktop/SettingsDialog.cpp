#include "app/desktop/SettingsDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSize>

#include "app/desktop/DialogOverWindow.h"
#include "app/desktop/Messages.h"
#include "app/desktop/OuterFrame.h"
#include "app/desktop/WindowLook.h"
#include "app/query/AppState.h"
#include "app/settings/Settings.h"

namespace idq {
namespace {

const QSize kOuterSize(460, 270);

// The text as a wrapped label shows it, breaking lines between words only. Qt would break
// after a hyphen or a colon, inside idcard-query or [::1], so each two printable ASCII
// characters are joined (U+2060 WORD JOINER) save after a "/", where a long path may break;
// Chinese text still breaks between its characters.
QString brokenBetweenWords(const QString& text) {
  const auto isWordCharacter = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; };
  QString shown;
  shown.reserve(text.size() * 2);
  for (qsizetype at = 0; at < text.size(); ++at) {
    shown += text[at];
    const bool joined = at + 1 < text.size() && text[at] != QLatin1Char('/') &&
                        isWordCharacter(text[at]) && isWordCharacter(text[at + 1]);
    if (joined) shown += QChar(0x2060);
  }
  return shown;
}

// The code field. Qt makes a selection in a field that shows its text the X PRIMARY selection,
// which any X client may read; the code leaves this field only by an explicit copy (Ctrl+C or
// the context menu). Qt copies a mouse selection on the release of the left button, so that
// release reaches it as a release of no button (with dragging off, nothing else differs); a
// selection made from the keyboard is taken back from the X server at once, in the same turn
// of the event loop, before any client can ask for its text.
class CodeEdit : public QLineEdit {
 public:
  explicit CodeEdit(QWidget* parent) : QLineEdit(parent) {
    setDragEnabled(false);
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::selectionChanged, this, [this, clipboard] {
      if (!clipboard->ownsSelection() || !hasSelectedText()) return;
      if (clipboard->text(QClipboard::Selection) == selectedText()) {
        clipboard->clear(QClipboard::Selection);
      }
    });
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      QLineEdit::mouseReleaseEvent(event);
      return;
    }
    QMouseEvent release(event->type(), event->position(), event->scenePosition(),
                        event->globalPosition(), Qt::NoButton, event->buttons(), event->modifiers(),
                        event->pointingDevice());
    QLineEdit::mouseReleaseEvent(&release);
    event->setAccepted(release.isAccepted());
  }
};

}  // namespace

SettingsDialog::SettingsDialog(std::string path, QWidget* parent)
    : SettingsDialog(std::move(path), SettingsOpening::FirstStart, {}, parent) {}

SettingsDialog::SettingsDialog(std::string path, SettingsOpening opening,
                               const std::string& address, QWidget* parent)
    : QDialog(parent), path_(std::move(path)) {
  if (opening != SettingsOpening::FirstStart) {
    const Settings existing = Settings::read(path_);
    keptCode_ = std::string(existing.appCode().view());
  }
  WindowLook::makePlainWindow(*this);
  if (parent != nullptr) {
    // A dialog, so that the window manager keeps it over its window; over a window that stays
    // on top, it must too, or it would open beneath it.
    Qt::WindowFlags flags = (windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog;
    flags.setFlag(Qt::WindowStaysOnTopHint,
                  parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    setWindowFlags(flags);
  }
  createControls(opening);
  addressEdit_->setText(QString::fromStdString(address));
  OuterFrame::keep(*this, kOuterSize);
  check();
  // What the dialog was opened with is not typed: the problem line waits for the user.
  connect(codeEdit_, &QLineEdit::textChanged, this, [this] {
    typed_ = true;
    check();
  });
  connect(addressEdit_, &QLineEdit::textChanged, this, [this] {
    typed_ = true;
    check();
  });
}

void SettingsDialog::createControls(SettingsOpening opening) {
  heading_ = new QLabel(messages::text(MessageId::DialogHeading), this);
  heading_->setObjectName(QStringLiteral("heading"));
  heading_->setFont(WindowLook::titleFont());
  heading_->setWordWrap(true);
  WindowLook::setTextColour(*heading_, QColor(88, 48, 224));
  auto* where = new QLabel(brokenBetweenWords(messages::settingsWhere(path_)), this);
  where->setObjectName(QStringLiteral("where"));
  where->setWordWrap(true);
  where->setTextFormat(Qt::PlainText);
  auto* refused = new QLabel(this);
  refused->setObjectName(QStringLiteral("refused"));
  refused->setTextFormat(Qt::PlainText);
  refused->setWordWrap(true);
  WindowLook::setTextColour(*refused, QColor(192, 0, 0));
  if (opening == SettingsOpening::CodeRefused) {
    refused->setText(brokenBetweenWords(messages::text(MessageId::DialogCodeRefused)));
  } else {
    refused->hide();
  }

  codeLabel_ = new QLabel(messages::settingsFieldLabel(SettingsKey::AppCode), this);
  codeEdit_ = new CodeEdit(this);
  codeEdit_->setObjectName(QStringLiteral("appCode"));
  codeEdit_->setEchoMode(QLineEdit::Password);
  if (!keptCode_.empty()) codeEdit_->setPlaceholderText(messages::text(MessageId::DialogKeepCode));
  codeLabel_->setBuddy(codeEdit_);

  addressLabel_ = new QLabel(messages::settingsFieldLabel(SettingsKey::BaseAddress), this);
  addressEdit_ = new QLineEdit(this);
  addressEdit_->setObjectName(QStringLiteral("baseAddress"));
  addressEdit_->setPlaceholderText(QStringLiteral("https://"));
  addressLabel_->setBuddy(addressEdit_);

  // Below the address, so that the address follows the code both on screen and under Tab.
  showCode_ = new QCheckBox(messages::text(MessageId::DialogShowCode), this);
  showCode_->setObjectName(QStringLiteral("showCode"));
  connect(showCode_, &QCheckBox::toggled, this, [this](bool shown) {
    codeEdit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });

  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setTextFormat(Qt::PlainText);
  WindowLook::setTextColour(*problem_, QColor(192, 0, 0));

  buttons_ = new QDialogButtonBox(this);
  save_ = buttons_->addButton(messages::text(MessageId::DialogSave), QDialogButtonBox::AcceptRole);
  save_->setObjectName(QStringLiteral("save"));
  save_->setDefault(true);
  QPushButton* cancel =
      buttons_->addButton(messages::text(MessageId::DialogCancel), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(buttons_, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->addWidget(heading_, 0, 0, 1, 2);
  layout->addWidget(where, 1, 0, 1, 2);
  layout->addWidget(refused, 2, 0, 1, 2);
  layout->addWidget(codeLabel_, 3, 0);
  layout->addWidget(codeEdit_, 3, 1);
  layout->addWidget(addressLabel_, 4, 0);
  layout->addWidget(addressEdit_, 4, 1);
  layout->addWidget(showCode_, 5, 1);
  layout->addWidget(problem_, 6, 0, 1, 2);
  layout->setRowStretch(6, 1);
  layout->addWidget(buttons_, 7, 0, 1, 2);

  setTabOrder(codeEdit_, addressEdit_);
  setTabOrder(addressEdit_, showCode_);
  setTabOrder(showCode_, buttons_);
  codeEdit_->setFocus();
}

std::string SettingsDialog::code() const {
  const std::string typed = codeEdit_->text().toStdString();
  return typed.empty() ? keptCode_ : typed;
}

std::string SettingsDialog::address() const { return addressEdit_->text().trimmed().toStdString(); }

// The same rule as the file check, so nothing can be saved that the next start would refuse.
void SettingsDialog::check() {
  const SettingsProblem problem = Settings::checkValues(code(), address());
  problem_->setText(typed_ ? brokenBetweenWords(messages::settingsEntryProblem(problem))
                           : QString());
  save_->setEnabled(problem.isNone());
}

// Saved only once it reads back as it was given: what the next start reads is what was saved.
void SettingsDialog::accept() {
  const std::string code = this->code();
  const std::string address = this->address();
  SettingsProblem problem = Settings::write(path_, code, address);
  if (problem.isNone()) problem = Settings::readBack(path_, code, address);
  if (!problem.isNone()) {
    problem_->setText(brokenBetweenWords(messages::settingsEntryProblem(problem)));
    return;
  }
  QDialog::accept();
}

bool SettingsDialog::mendRefusedCode(const std::string& path, AppState& state, QWidget& window) {
  SettingsDialog dialog(path, SettingsOpening::CodeRefused, std::string(state.baseAddress.view()),
                        &window);
  if (execOverWindow(dialog, window) != QDialog::Accepted) return false;
  const Settings saved = Settings::read(path);
  if (!saved.isValid()) return false;
  fillConstantState(state, saved.appCode(), saved.baseAddress());
  return true;
}

bool SettingsDialog::editFile(const std::string& path) {
  const Settings existing = Settings::read(path);
  SettingsDialog dialog(path, SettingsOpening::Existing,
                        std::string(existing.baseAddress().view()));
  // A query window may be open, and it stays on top: so must this, or it opens beneath it.
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace idq
