#pragma once

#include <QWidget>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/batch/LookupWorker.h"
#include "app/query/MessageCatalogue.h"
#include "app/settings/Settings.h"
#include "app/table/Table.h"

class QByteArray;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace idq {

class ListModel;
class ListRun;
struct ListOutcome;
struct ListUpdate;
struct TableRead;

// The list window (idcard-query --list): a table opened, dropped or pasted, its number column
// chosen as idcard-lookup chooses it, what a start costs, then the rows filled in as their
// answers come, saved or copied as idcard-lookup -o writes them. The lookups run on a thread
// of their own; the window only shows them.
class ListWindow : public QWidget {
 public:
  // What the window asks its user; a test answers without a dialog.
  enum class SaveAnswer { Save, Discard, Cancel };
  struct Questions {
    // A table's journal holds answers for this many of its numbers: use them?
    std::function<bool(std::size_t answers)> goOnFromJournal;
    // Closing during a run: stop it?
    std::function<bool()> stopToClose;
    // Closing with paid answers not saved.
    std::function<SaveAnswer()> saveToClose;
    // Where to save; empty to cancel.
    std::function<QString()> savePath;
    // What to open; empty to cancel.
    std::function<QString()> openPath;
    // The service refused the code: mend the settings; true once they are saved.
    std::function<bool()> mendCode;
  };

  // `settingsPath` is where the settings were read, for the dialog that mends a refused code.
  ListWindow(Settings settings, std::string settingsPath, FetchMaker makeFetch,
             QWidget* parent = nullptr);
  ~ListWindow() override;
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  // Replaces the questions that are set in `questions`.
  void setQuestions(const Questions& questions);

  // False, with why shown in the window, when the file is no table it can read.
  bool openFile(const QString& path);
  // The clipboard's text as a table (tab-separated cells).
  bool paste();
  bool openBytes(const QByteArray& bytes);
  // False when there is nothing to pay for, no number column, or a run is under way.
  bool start();
  // Those under way finish and are kept.
  void stop();
  bool saveTo(const QString& path);
  // The selected rows, all when none is, as tab-separated text on the clipboard.
  void copy();
  [[nodiscard]] QString copyText() const;

  [[nodiscard]] bool running() const { return running_; }
  [[nodiscard]] QString costText() const;
  [[nodiscard]] QString messageText() const;
  [[nodiscard]] ListModel& model() { return *model_; }
  [[nodiscard]] QComboBox& columnBox() { return *columnBox_; }
  [[nodiscard]] QTableView& view() { return *view_; }
  // Chooses the number column, as the column box does.
  void chooseColumn(int column);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createControls();
  void createActions();
  void askOpen();
  bool askSave();
  bool showTable(TableRead read, const QString& name);
  void plan(int column);
  void updateControls();
  void applyUpdate(const ListUpdate& update);
  void finishRun(const ListOutcome& outcome);
  void showProgress();
  void say(const QString& message);
  void endRun();

  Settings settings_;
  std::string settingsPath_;
  FetchMaker makeFetch_;
  MessageCatalogue words_;
  Questions questions_;

  // What was opened: a file (read again for another sheet) or pasted bytes.
  QString path_;
  Table table_;
  std::unique_ptr<ListRun> run_;
  bool journalHeld_ = false;
  ListModel* model_ = nullptr;

  std::thread thread_;
  int stopEvent_ = -1;
  bool running_ = false;
  bool stopAsked_ = false;
  bool closeAfterRun_ = false;
  bool unsaved_ = false;
  std::chrono::steady_clock::time_point runStart_;
  std::size_t toPay_ = 0;
  std::size_t finished_ = 0;
  std::size_t paidBefore_ = 0;
  std::size_t paid_ = 0;

  QPushButton* openButton_ = nullptr;
  QPushButton* pasteButton_ = nullptr;
  QLabel* columnLabel_ = nullptr;
  QComboBox* columnBox_ = nullptr;
  QLabel* sheetLabel_ = nullptr;
  QComboBox* sheetBox_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* costLabel_ = nullptr;
  QLabel* noticeLabel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

}  // namespace idq
