#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/batch/BatchAnswer.h"

namespace idq {

// Why a journal is closed. `detail` says more where there is more to say.
enum class JournalFault {
  None,
  // Neither XDG_STATE_HOME nor HOME names an absolute folder.
  NoHome,
  // A folder could not be made; `detail` holds the system's reason.
  CannotCreate,
  // The folder or a folder above it could be changed by someone else, or the journal belongs to
  // another user; `detail` holds the folder or file at fault.
  NotPrivate,
  // The folder or the file could not be opened, read or started; `detail` holds the reason.
  CannotOpen,
  // Another run of the same table holds the journal.
  InUse,
  // The file is no journal this program writes; it is left as it is.
  UnknownFormat,
  // A write failed and the file could not be put back as it was; nothing more is recorded.
  WriteFailed,
};

// The paid answers of one list run, kept on disk as they come so that running the same table
// again pays only for numbers not answered yet. One journal per number column, named by its
// hash, private to the user (it holds personal data) and held by one run at a time. Not for use
// from two threads at once.
class Journal {
 public:
  Journal() = default;
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  // $XDG_STATE_HOME/idcard-query/journals, or ~/.local/state/idcard-query/journals when
  // XDG_STATE_HOME is unset, empty or not absolute; empty when HOME is not absolute either.
  [[nodiscard]] static std::string defaultFolder();

  // Opens, creating it, the journal of the table whose rows hold these numbers (UTF-8, in row
  // order, empty for a row without one) in defaultFolder(); missing folders are made 0700 and
  // the file 0600. A closed journal on any failure, with fault() saying why.
  [[nodiscard]] static Journal open(const std::vector<std::string>& columnNumbers);
  [[nodiscard]] static Journal openAt(const std::string& folder,
                                      const std::vector<std::string>& columnNumbers);

  [[nodiscard]] bool isOpen() const { return file_ >= 0; }
  [[nodiscard]] JournalFault fault() const { return fault_; }
  // The system's reason or the place at fault; empty when there is none.
  [[nodiscard]] const std::string& detail() const { return detail_; }
  // The journal file; empty when the folder could not be found.
  [[nodiscard]] const std::string& path() const { return path_; }

  // The answers in the file when it was opened, by number; a later answer for a number replaces
  // an earlier one. A torn or damaged record is left out, every whole record kept.
  [[nodiscard]] const std::unordered_map<std::string, BatchAnswer>& answers() const {
    return answers_;
  }

  // Appends these (number, answer) pairs, all in one write and one fdatasync, so answers that
  // arrive together share the wait for the disk. True only once they are on disk; on false none
  // of them is kept. answers() is not changed.
  [[nodiscard]] bool record(const std::vector<std::pair<std::string, BatchAnswer>>& answers);

  // Deletes the file, once an output with every row's final result is written, and closes the
  // journal. False when it is not open or the file could not be deleted.
  [[nodiscard]] bool remove();

 private:
  void close();

  int folder_ = -1;
  int file_ = -1;
  std::uint64_t size_ = 0;
  JournalFault fault_ = JournalFault::None;
  std::string detail_;
  std::string path_;
  std::string name_;
  std::unordered_map<std::string, BatchAnswer> answers_;
};

// Deletes the journals in defaultFolder() (or in `folder`) last written more than 30 days ago,
// save one a run holds; the number deleted, 0 when the folder is missing or not private.
std::size_t removeOldJournals();
std::size_t removeOldJournalsAt(const std::string& folder);

}  // namespace idq
