/*
 * Turns a table into a planned run and shows how that run goes. plan() builds run_ and gives it a
 * journal; start() hands the run to thread_, whose updates and outcome are queued back as
 * applyUpdate() and finishRun(), so widgets, model and counters are touched on the window's thread
 * alone. In the other direction stop() signals the thread through stopEvent_. While running_ is
 * true, run_ and settings_ must stay as they are, since the thread works on them; endRun() joins
 * it before they may change.
 */
#include "app/desktop/ListWindow.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/batch/BatchRun.h"
#include "app/batch/Journal.h"
#include "app/batch/ListRun.h"
#include "app/desktop/ListModel.h"
#include "app/desktop/ListWords.h"
#include "app/desktop/SettingsDialog.h"
#include "app/desktop/WindowText.h"
#include "app/query/MessageLanguage.h"
#include "app/query/NoticeText.h"

namespace idq {
namespace {

// The path in the bytes the file system uses, not always UTF-8.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

// The event descriptor is non-blocking so that start() can empty it without waiting. Should it not
// be made, stopEvent_ is negative and start() refuses, since such a run could not be stopped.
ListWindow::ListWindow(Settings settings, std::string settingsPath, FetchMaker makeFetch,
                       QWidget* parent)
    : QWidget(parent),
      settings_(std::move(settings)),
      settingsPath_(std::move(settingsPath)),
      makeFetch_(std::move(makeFetch)),
      words_(messageLanguageFromEnvironment()),
      stopEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // The questions start out as real dialogs, and setQuestions() may replace them one by one. They
  // read path_ and settings_ when asked, not now, so they follow what is open at that moment.
  questions_.goOnFromJournal = [this](std::size_t answers) {
    QMessageBox box(
        QMessageBox::Question, windowTitle(),
        QString::fromStdString(words_.text(MessageId::ListJournalOffer, {std::to_string(answers)})),
        QMessageBox::NoButton, this);
    QPushButton* goOn = box.addButton(QString::fromStdString(words_.text(MessageId::ListGoOn)),
                                      QMessageBox::AcceptRole);
    box.addButton(QString::fromStdString(words_.text(MessageId::ListLookUpAgain)),
                  QMessageBox::RejectRole);
    box.setDefaultButton(goOn);
    box.exec();
    // Dismissing the box also answers false: the journal's answers are used only on an explicit
    // choice.
    return box.clickedButton() == goOn;
  };
  questions_.stopToClose = [this] {
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QString::fromStdString(words_.text(MessageId::ListStopAsk)),
                    QMessageBox::NoButton, this);
    QPushButton* stop = box.addButton(
        QString::fromStdString(words_.text(MessageId::ListStopAndClose)), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(
        QString::fromStdString(words_.text(MessageId::ListKeepRunning)), QMessageBox::RejectRole);
    // Closing by mistake must not stop what is paid for.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == stop;
  };
  questions_.saveToClose = [this] {
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QString::fromStdString(words_.text(MessageId::ListSaveAsk)),
                    QMessageBox::NoButton, this);
    QPushButton* save = box.addButton(QString::fromStdString(words_.text(MessageId::ListSave)),
                                      QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QString::fromStdString(words_.text(MessageId::ListCloseUnsaved)),
                      QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(
        QString::fromStdString(words_.text(MessageId::DialogCancel)), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape or closing the box means cancel, so unsaved answers are discarded only by the button
    // that says so.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return SaveAnswer::Save;
    return box.clickedButton() == discard ? SaveAnswer::Discard : SaveAnswer::Cancel;
  };
  questions_.savePath = [this] {
    QString suggested = path_.isEmpty() ? QStringLiteral("result.xlsx") : path_;
    if (!path_.isEmpty()) {
      const QFileInfo info(path_);
      // Only the last suffix is replaced: "list.2.csv" suggests "list.2-result.xlsx" in the same
      // folder, so the default does not overwrite the list that was opened.
      suggested = info.dir().filePath(info.completeBaseName() + QStringLiteral("-result.xlsx"));
    }
    QString filter;
    QString chosen = QFileDialog::getSaveFileName(
        this, QString(), suggested, QString::fromStdString(words_.text(MessageId::ListSaveFilter)),
        &filter);
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    // A name with another suffix, or none, gets one from the chosen filter: "out" becomes
    // "out.csv" under a filter with *.csv, and "out.txt" becomes "out.txt.xlsx" under another. An
    // empty name stays empty, as that means cancelled.
    if (!chosen.isEmpty() && suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv")) {
      chosen += filter.contains(QStringLiteral("*.csv")) ? QStringLiteral(".csv")
                                                         : QStringLiteral(".xlsx");
    }
    return chosen;
  };
  questions_.openPath = [this] {
    return QFileDialog::getOpenFileName(
        this, QString(), QFileInfo(path_).path(),
        QString::fromStdString(words_.text(MessageId::ListOpenFilter)));
  };
  // True only says that the dialog was accepted; finishRun() then reads the settings again from
  // settingsPath_.
  questions_.mendCode = [this] {
    SettingsDialog dialog(settingsPath_, SettingsOpening::CodeRefused,
                          std::string(settings_.baseAddress().view()), this);
    return dialog.exec() == QDialog::Accepted;
  };
  setWindowTitle(QString::fromStdString(words_.text(MessageId::ListTitle)));
  setAcceptDrops(true);
  createControls();
  createActions();
  resize(960, 600);
  (void)removeOldJournals();
  updateControls();
}

// The order matters: the thread uses run_ through a bare pointer and watches stopEvent_, so it is
// joined before either goes. The join waits for the lookups under way. Calls it has queued to this
// window by then are dropped by Qt with the window.
ListWindow::~ListWindow() {
  if (thread_.joinable()) {
    stop();
    thread_.join();
  }
  run_.reset();
  if (stopEvent_ >= 0) ::close(stopEvent_);
}

void ListWindow::setQuestions(const Questions& questions) {
  if (questions.goOnFromJournal) questions_.goOnFromJournal = questions.goOnFromJournal;
  if (questions.stopToClose) questions_.stopToClose = questions.stopToClose;
  if (questions.saveToClose) questions_.saveToClose = questions.saveToClose;
  if (questions.savePath) questions_.savePath = questions.savePath;
  if (questions.openPath) questions_.openPath = questions.openPath;
  if (questions.mendCode) questions_.mendCode = questions.mendCode;
}

void ListWindow::createControls() {
  const auto words = [this](MessageId id) { return QString::fromStdString(words_.text(id)); };
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  openButton_ = new QPushButton(words(MessageId::ListOpen), this);
  pasteButton_ = new QPushButton(words(MessageId::ListPaste), this);
  columnLabel_ = new QLabel(words(MessageId::ListColumn), this);
  columnBox_ = new QComboBox(this);
  columnBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  columnLabel_->setBuddy(columnBox_);
  sheetLabel_ = new QLabel(words(MessageId::ListSheet), this);
  sheetBox_ = new QComboBox(this);
  sheetBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  sheetLabel_->setBuddy(sheetBox_);
  top->addWidget(openButton_);
  top->addWidget(pasteButton_);
  top->addSpacing(12);
  top->addWidget(columnLabel_);
  top->addWidget(columnBox_);
  top->addSpacing(12);
  top->addWidget(sheetLabel_);
  top->addWidget(sheetBox_);
  top->addStretch(1);
  layout->addLayout(top);

  view_ = new QTableView(this);
  model_ = new ListModel(words_.language(), this);
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setAlternatingRowColors(true);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
  layout->addWidget(view_, 1);

  costLabel_ = new QLabel(words(MessageId::ListNothingOpen), this);
  costLabel_->setWordWrap(true);
  costLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(costLabel_);
  noticeLabel_ = new QLabel(this);
  noticeLabel_->setWordWrap(true);
  noticeLabel_->setStyleSheet(QStringLiteral("color: #a01c10;"));
  noticeLabel_->hide();
  layout->addWidget(noticeLabel_);

  auto* progressRow = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(true);
  progressLabel_ = new QLabel(this);
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(progressLabel_, 2);
  layout->addLayout(progressRow);
  messageLabel_ = new QLabel(this);
  messageLabel_->setWordWrap(true);
  layout->addWidget(messageLabel_);

  auto* bottom = new QHBoxLayout;
  startButton_ = new QPushButton(words(MessageId::ListStart), this);
  stopButton_ = new QPushButton(words(MessageId::ListStop), this);
  copyButton_ = new QPushButton(words(MessageId::ListCopy), this);
  saveButton_ = new QPushButton(words(MessageId::ListSave), this);
  startButton_->setDefault(true);
  bottom->addWidget(startButton_);
  bottom->addWidget(stopButton_);
  bottom->addStretch(1);
  bottom->addWidget(copyButton_);
  bottom->addWidget(saveButton_);
  layout->addLayout(bottom);

  connect(openButton_, &QPushButton::clicked, this, [this] { askOpen(); });
  connect(pasteButton_, &QPushButton::clicked, this, [this] { paste(); });
  connect(startButton_, &QPushButton::clicked, this, [this] { start(); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { stop(); });
  connect(copyButton_, &QPushButton::clicked, this, [this] { copy(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { askSave(); });
  // activated comes only from the user's choice. plan() sets the box's index itself, and with
  // currentIndexChanged that would start a second plan within the first.
  connect(columnBox_, &QComboBox::activated, this, [this](int index) { chooseColumn(index); });
  connect(sheetBox_, &QComboBox::activated, this, [this](int index) {
    // Another sheet is read from the file again, so a pasted table, which has no path, cannot
    // change sheets here.
    if (path_.isEmpty() || running_) return;
    const std::string sheet = sheetBox_->itemText(index).toStdString();
    showTable(readTableFile(localPath(path_), sheet), path_);
  });
}

void ListWindow::createActions() {
  // The action must be added to the window for its keys to work; with the window context they then
  // work whichever control has the focus.
  const auto action = [this](const QList<QKeySequence>& keys, auto slot) {
    auto* made = new QAction(this);
    made->setShortcuts(keys);
    made->setShortcutContext(Qt::WindowShortcut);
    connect(made, &QAction::triggered, this, slot);
    addAction(made);
  };
  action({QKeySequence::Open}, [this] { askOpen(); });
  action({QKeySequence::Paste}, [this] { paste(); });
  // Return and the keypad's Enter are different keys to Qt, so both are given.
  action({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         [this] { start(); });
  action({QKeySequence::Save}, [this] { askSave(); });
  action({QKeySequence::Copy}, [this] { copy(); });
  // During a run Escape only asks for a stop; once the run has ended it closes, by way of
  // closeEvent() and its question about unsaved answers.
  action({QKeySequence(Qt::Key_Escape)}, [this] {
    if (running_) {
      stop();
    } else {
      close();
    }
  });
}

void ListWindow::chooseColumn(int column) {
  // plan() frees run_, which the thread would still be using.
  if (running_) return;
  plan(column);
}

// Prepares a run for the column, counted from 0, or shows the bare table when it is negative. Must
// not be called during a run. Afterwards the rows, the cost and the controls match the new plan.
void ListWindow::plan(int column) {
  // The old run goes first, and with it the journal it was given, so that this window does not
  // still hold that one when a journal is opened below.
  run_.reset();
  journalHeld_ = false;
  columnBox_->setCurrentIndex(column);
  if (column < 0) {
    // Every row shown, none planned, until the user names the column.
    model_->show(&table_, NumberColumn{}, std::vector<RowResult>(table_.rows.size()));
    costLabel_->setText(QString::fromStdString(words_.text(MessageId::ListChooseColumn)));
    updateControls();
    return;
  }
  // The column is passed as text counted from 1: index 2 is asked for as "3".
  const NumberColumn chosen = findNumberColumn(table_, std::to_string(column + 1));
  run_ = std::make_unique<ListRun>(table_, chosen, words_.language());
  Journal journal = Journal::open(run_->journalNumbers());
  bool useAnswers = false;
  // Three cases: a journal in use elsewhere blocks the start through journalHeld_; one that cannot
  // be opened is reported, but the run may still start; an open one leads to a question only if it
  // has answers for these numbers.
  if (journal.fault() == JournalFault::InUse) {
    journalHeld_ = true;
    say(QString::fromStdString(words_.text(MessageId::JournalInUse, {journal.path()})));
  } else if (!journal.isOpen()) {
    say(QString::fromStdString(
        words_.text(MessageId::JournalUnusable,
                    {journal.detail().empty() ? journal.path() : journal.detail()})));
  } else if (const std::size_t answers = run_->answersIn(journal); answers > 0) {
    useAnswers = questions_.goOnFromJournal(answers);
  }
  run_->takeJournal(std::move(journal), useAnswers);
  // Answers taken from the journal are in the window but not in a saved file, so closing must ask
  // about them as it does for new ones.
  unsaved_ = useAnswers;
  model_->show(&table_, chosen, run_->results());
  view_->resizeColumnsToContents();
  costLabel_->setText(QString::fromStdString(costLine(run_->cost(), words_)));
  // A range of 0 to 1 at 0 shows an empty bar; a range of 0 to 0 would show Qt's moving busy bar.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progressLabel_->clear();
  updateControls();
}

// Sets the controls from the state alone, so it can be called after any change, in any order. It
// has to be called whenever running_, run_, journalHeld_ or the table changes.
void ListWindow::updateControls() {
  const bool table = model_->rowCount() > 0;
  const bool canStart = !running_ && run_ != nullptr && !journalHeld_ && run_->cost().toPay > 0;
  openButton_->setEnabled(!running_);
  pasteButton_->setEnabled(!running_);
  columnBox_->setEnabled(!running_ && table);
  const bool sheets = table_.sheets.size() > 1;
  sheetLabel_->setVisible(sheets);
  sheetBox_->setVisible(sheets);
  sheetBox_->setEnabled(!running_ && !path_.isEmpty());
  startButton_->setEnabled(canStart);
  stopButton_->setEnabled(running_ && !stopAsked_);
  copyButton_->setEnabled(table);
  // Saving needs a planned run, whereas copying needs only rows, so a table without a chosen
  // column can be copied but not saved.
  saveButton_->setEnabled(run_ != nullptr);
}

bool ListWindow::start() {
  // Checked here as well as in updateControls(), because the keyboard shortcut calls start() even
  // when the button is disabled.
  if (running_ || run_ == nullptr || journalHeld_ || stopEvent_ < 0) return false;
  const ListCost cost = run_->cost();
  if (cost.toPay == 0) return false;
  // A stop asked for after the last run ended must not end this one.
  std::uint64_t drained = 0;
  // A read gives the whole count and sets it to zero: after two stops the first read gives 2, and
  // the second fails at once because the descriptor is non-blocking, which ends the loop.
  while (read(stopEvent_, &drained, sizeof drained) == sizeof drained) {
  }
  noticeLabel_->hide();
  messageLabel_->clear();
  running_ = true;
  stopAsked_ = false;
  toPay_ = cost.toPay;
  finished_ = 0;
  // paid_ counts the current run only. If the first run paid for 5 and the second for 3,
  // paidBefore_ is 5 and the window shows 8.
  paidBefore_ += paid_;
  paid_ = 0;
  runStart_ = std::chrono::steady_clock::now();
  progress_->setRange(0, static_cast<int>(toPay_));
  progress_->setValue(0);
  showProgress();
  updateControls();
  // The thread gets the bare pointer, so run_ must be neither replaced nor freed until endRun()
  // has joined it.
  ListRun* run = run_.get();
  // The callbacks run off the window's thread and must not touch widgets; they queue a copy of
  // their data instead. The outcome is queued after run() returns, and Qt delivers queued calls in
  // order, so finishRun() comes after the updates posted before it.
  thread_ = std::thread([this, run] {
    const ListOutcome outcome =
        run->run(settings_, makeFetch_, kDefaultJobs, stopEvent_, [this](const ListUpdate& update) {
          QMetaObject::invokeMethod(
              this, [this, update] { applyUpdate(update); }, Qt::QueuedConnection);
        });
    QMetaObject::invokeMethod(
        this, [this, outcome] { finishRun(outcome); }, Qt::QueuedConnection);
  });
  return true;
}

// Only asks, without waiting: running_ stays true until finishRun() is delivered. Asking twice
// does no harm, as it merely raises the descriptor's count.
void ListWindow::stop() {
  if (!running_ || stopEvent_ < 0) return;
  const std::uint64_t one = 1;
  (void)!write(stopEvent_, &one, sizeof one);
  stopAsked_ = true;
  stopButton_->setEnabled(false);
}

void ListWindow::applyUpdate(const ListUpdate& update) {
  for (const auto& [row, result] : update.rows) model_->setResult(row, result);
  // The first answers decide the widths of the result columns; later ones would make them jump.
  if (!update.rows.empty() && !unsaved_) view_->resizeColumnsToContents();
  // unsaved_ also tells whether answers have come before, so it is set after the test above. When
  // the journal's answers were used it is true from the start, and plan() has already fitted the
  // columns to them.
  if (!update.rows.empty()) unsaved_ = true;
  // These are totals for the run so far and not increments, so they replace the old values.
  paid_ = update.paid;
  finished_ = update.finished;
  if (update.journalFailed && run_ != nullptr) {
    say(QString::fromStdString(
        words_.text(MessageId::JournalNotWritten, {run_->journal().path()})));
  }
  // Kept within the range because the bar ignores a value above its maximum: 12 finished of 10 to
  // pay for shows as 10.
  progress_->setValue(static_cast<int>(std::min(finished_, toPay_)));
  showProgress();
}

// Done rows are counted over the whole table, journal answers included, while the time left is
// reckoned from this run's own counts. Outside a run -1 is passed, as there is nothing to
// estimate.
void ListWindow::showProgress() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
  const long long left = running_ ? secondsLeft(elapsed, finished_, toPay_) : -1;
  progressLabel_->setText(QString::fromStdString(
      progressLine(model_->rowsDone(), static_cast<std::size_t>(model_->rowCount()),
                   paidBefore_ + paid_, left, words_)));
}

void ListWindow::endRun() {
  // The thread queues finishRun() as its last act, so this wait is short. Without the join, the
  // next start() would assign to a joinable std::thread, which ends the program.
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

// Runs on the window's thread once the run is over. The thread is joined first, since the code
// below reads run_ and may replace settings_.
void ListWindow::finishRun(const ListOutcome& outcome) {
  endRun();
  const std::size_t paid = paidBefore_ + paid_;
  // Rows still without a result: 100 rows with 40 done leave 60.
  const std::size_t left = static_cast<std::size_t>(model_->rowCount()) - model_->rowsDone();
  switch (outcome.end) {
    case ListEnd::Finished:
      say(QString::fromStdString(words_.text(
          MessageId::ListFinished, {std::to_string(model_->rowCount()), std::to_string(paid)})));
      break;
    case ListEnd::Stopped:
      say(QString::fromStdString(words_.text(MessageId::ListStopped, {std::to_string(left)})));
      break;
    case ListEnd::CodeRefused:
      say(QString::fromStdString(
          words_.text(MessageId::ListStoppedRefused, {std::to_string(outcome.refusedStatus)})));
      break;
    case ListEnd::GaveNothing:
      say(QString::fromStdString(words_.text(MessageId::ListStoppedNothing)));
      // The notice is shown for this ending only, and stays until the next start() hides it.
      noticeLabel_->setText(displayLines(toQString(Text(kNoticeText))));
      noticeLabel_->show();
      break;
    case ListEnd::Silent:
      say(QString::fromStdString(
          words_.text(MessageId::ListStoppedSilent, {std::to_string(kMostSilentLookups)})));
      break;
  }
  // What is left to pay for has changed with the answers, and updateControls() below uses the same
  // cost to decide whether a further start is possible.
  costLabel_->setText(QString::fromStdString(costLine(run_->cost(), words_)));
  view_->resizeColumnsToContents();
  showProgress();
  updateControls();
  // The close put off during the run is made now. With running_ false, closeEvent() goes on to the
  // question about unsaved answers. The window may be gone from view after this, so no settings
  // dialog follows.
  if (closeAfterRun_) {
    close();
    return;
  }
  // Asked last, when the window already shows the ended run, because the dialog runs its own event
  // loop. Settings that do not read back as valid leave the old ones in force; new ones apply from
  // the next start().
  if (outcome.end == ListEnd::CodeRefused && questions_.mendCode()) {
    Settings saved = Settings::read(settingsPath_);
    if (saved.isValid()) settings_ = std::move(saved);
  }
}

QString ListWindow::costText() const { return costLabel_->text(); }

QString ListWindow::messageText() const { return messageLabel_->text(); }

void ListWindow::say(const QString& message) { messageLabel_->setText(message); }

// Closing takes two passes when a run is under way: the first refuses the event, notes the wish in
// closeAfterRun_ and asks for a stop; finishRun() then calls close() again. Further attempts while
// that is pending ask nothing.
void ListWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    // A run already stopping cannot be kept running: it only lets those under way finish.
    if (!closeAfterRun_ && (stopAsked_ || questions_.stopToClose())) {
      closeAfterRun_ = true;
      stop();
    }
    return;
  }
  // Cleared before the question: if the user cancels, the window stays in use and must not close
  // by itself after a later run.
  closeAfterRun_ = false;
  if (unsaved_) {
    const SaveAnswer answer = questions_.saveToClose();
    // A save that was cancelled or failed counts as cancelling the close, so the answers stay in
    // the window.
    if (answer == SaveAnswer::Cancel || (answer == SaveAnswer::Save && !askSave())) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

}  // namespace idq
