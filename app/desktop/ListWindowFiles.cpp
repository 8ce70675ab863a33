// The list window's tables: opened, dropped, pasted, saved and copied.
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
#include "app/desktop/ListWindow.h"
#include "app/desktop/ListWords.h"
#include "app/desktop/SettingsDialog.h"
#include "app/desktop/WindowText.h"
#include "app/query/MessageLanguage.h"
#include "app/query/NoticeText.h"

namespace idq {
namespace {

QString joined(const std::vector<std::string>& parts) {
  QStringList list;
  for (const std::string& part : parts) list << QString::fromStdString(part);
  return list.join(QStringLiteral(", "));
}

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace
void ListWindow::askOpen() {
  if (running_) return;
  const QString path = questions_.openPath();
  if (!path.isEmpty()) openFile(path);
}

bool ListWindow::openFile(const QString& path) {
  if (running_) return false;
  path_ = path;
  return showTable(readTableFile(localPath(path), std::string()), path);
}

bool ListWindow::paste() {
  if (running_) return false;
  const QString text = QApplication::clipboard()->text();
  if (text.trimmed().isEmpty()) {
    say(QString::fromStdString(words_.text(MessageId::ListPasteEmpty)));
    return false;
  }
  return openBytes(text.toUtf8());
}

bool ListWindow::openBytes(const QByteArray& bytes) {
  if (running_) return false;
  path_.clear();
  return showTable(readTableBytes(bytes.toStdString(), std::string()),
                   QString::fromStdString(words_.text(MessageId::ListPasted)));
}

bool ListWindow::showTable(TableRead read, const QString& name) {
  const std::string shown = name.toStdString();
  messageLabel_->clear();
  noticeLabel_->hide();
  switch (read.fault) {
    case TableFault::None:
      break;
    case TableFault::NoSuchSheet:
      say(QString::fromStdString(words_.text(MessageId::TableNoSuchSheet, {shown, "", ""})) +
          joined(read.table.sheets));
      return false;
    case TableFault::CannotRead:
      say(QString::fromStdString(words_.text(MessageId::TableUnreadable, {shown})));
      return false;
    case TableFault::NotATable:
      say(QString::fromStdString(words_.text(MessageId::TableNotATable, {shown})));
      return false;
    case TableFault::TooLarge:
      say(QString::fromStdString(words_.text(MessageId::TableTooLarge, {shown})));
      return false;
  }
  // The old run lets its journal go before the new table's is opened: it may be the same.
  run_.reset();
  model_->clear();
  table_ = std::move(read.table);
  unsaved_ = false;
  paidBefore_ = 0;
  paid_ = 0;
  sheetBox_->clear();
  for (const std::string& sheet : table_.sheets) sheetBox_->addItem(QString::fromStdString(sheet));
  sheetBox_->setCurrentText(QString::fromStdString(table_.sheet));
  std::size_t width = 0;
  for (const auto& row : table_.rows) width = std::max(width, row.size());
  const NumberColumn found = findNumberColumn(table_, std::string());
  columnBox_->clear();
  for (std::size_t column = 0; column < width; ++column) {
    const std::string letter = columnLetter(static_cast<int>(column));
    const std::string heading = found.header && column < table_.rows.front().size()
                                    ? table_.rows.front()[column].text
                                    : std::string();
    columnBox_->addItem(QString::fromStdString(
        heading.empty() ? letter : words_.text(MessageId::ListColumnChoice, {letter, heading})));
  }
  setWindowTitle(QString::fromStdString(words_.text(MessageId::ListTitle)) + QStringLiteral(" — ") +
                 QFileInfo(name).fileName());
  plan(found.fault == ColumnFault::None ? found.column : -1);
  return true;
}

bool ListWindow::askSave() {
  if (run_ == nullptr) return false;
  const QString path = questions_.savePath();
  return !path.isEmpty() && saveTo(path);
}

bool ListWindow::saveTo(const QString& path) {
  if (run_ == nullptr) return false;
  if (!writeResults(localPath(path), model_->outputRows({}))) {
    say(QString::fromStdString(words_.text(MessageId::ListSaveFailed, {path.toStdString()})));
    return false;
  }
  say(QString::fromStdString(words_.text(MessageId::ListSaved, {path.toStdString()})));
  unsaved_ = false;
  // Every row has its final result where the user keeps it: the journal has done its work.
  if (!running_ && run_->everyRowFinal()) (void)run_->journal().remove();
  return true;
}

QString ListWindow::copyText() const {
  std::set<int> chosen;
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
    chosen.insert(index.row());
  }
  return QString::fromStdString(
      csvText(model_->outputRows(std::vector<int>(chosen.begin(), chosen.end())), '\t'));
}

void ListWindow::copy() {
  if (model_->rowCount() == 0) return;
  QApplication::clipboard()->setText(copyText());
}

void ListWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!running_ && !urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void ListWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (running_ || urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  openFile(urls.front().toLocalFile());
}

}  // namespace idq
