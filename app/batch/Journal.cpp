/*
 * Keeps one table's answers in an append-only file that is opened, locked and read back once, then
 * extended at an offset the object tracks itself. openAt gets the folder's descriptor from
 * JournalFolder, reaches the file through it and settles size_ as the end of the last whole
 * record. record writes at size_ and moves it on once the bytes are synced; remove unlinks the
 * file before giving up its lock. removeOldJournalsAt takes the same lock on a file before
 * unlinking it, and openAt's retry loop is the other half of that agreement.
 */
#include "app/batch/Journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "app/batch/JournalFolder.h"
#include "app/batch/JournalFormat.h"
#include "app/settings/FileSizeSignal.h"

namespace idq {
namespace {

// 2,592,000 seconds, measured from a file's last write, so a journal that still gets records does
// not age.
constexpr std::time_t kOldJournalSeconds = 30 * 24 * 60 * 60;

// pwrite may take fewer bytes than it is given, so the rest is sent from where it stopped: of 100
// bytes at offset 40, a write that takes 60 leaves 40 for offset 100. A write of 0 bytes counts as
// a failure, or the loop could go on forever.
bool writeAllAt(int descriptor, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(descriptor, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

// Reads from offset 0 with pread until a read returns 0, whatever the file's own position. On
// failure `bytes` may already hold a part of the file.
bool readAll(int descriptor, std::string& bytes) {
  char buffer[64 * 1024];
  for (std::uint64_t offset = 0;;) {
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
}

// Locks the file for this run alone; false when another run holds it.
bool lockAlone(int descriptor) {
  // LOCK_NB makes a held lock fail at once instead of waiting. errno is left for openAt, which
  // tells EWOULDBLOCK, another holder, from a real failure. Closing the descriptor gives the lock
  // up.
  while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

Journal::Journal(Journal&& other) noexcept
    : folder_(other.folder_),
      file_(other.file_),
      size_(other.size_),
      fault_(other.fault_),
      detail_(std::move(other.detail_)),
      path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      answers_(std::move(other.answers_)) {
  // The descriptors must have one owner: left here, they would be closed by this object's
  // destructor, and the new journal would lose its file and its lock.
  other.folder_ = -1;
  other.file_ = -1;
}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this == &other) return *this;
  // Whatever this journal held is closed and unlocked first, or its descriptors would leak. The
  // self-assignment test above keeps this from closing the very file being assigned.
  close();
  folder_ = other.folder_;
  file_ = other.file_;
  size_ = other.size_;
  fault_ = other.fault_;
  detail_ = std::move(other.detail_);
  path_ = std::move(other.path_);
  name_ = std::move(other.name_);
  answers_ = std::move(other.answers_);
  other.folder_ = -1;
  other.file_ = -1;
  return *this;
}

Journal::~Journal() { close(); }

// Setting both to -1 makes a second call do nothing and turns isOpen() false. Closing file_ also
// ends the lock.
void Journal::close() {
  if (file_ >= 0) ::close(file_);
  if (folder_ >= 0) ::close(folder_);
  file_ = -1;
  folder_ = -1;
}

std::string Journal::defaultFolder() { return JournalFolder::defaultPath(); }

Journal Journal::open(const std::vector<std::string>& columnNumbers) {
  const std::string folder = defaultFolder();
  if (folder.empty()) {
    Journal journal;
    journal.fault_ = JournalFault::NoHome;
    return journal;
  }
  return openAt(folder, columnNumbers);
}

Journal Journal::openAt(const std::string& folder, const std::vector<std::string>& columnNumbers) {
  Journal journal;
  journal.name_ = JournalFormat::fileName(columnNumbers);
  journal.path_ = folder + "/" + journal.name_;
  // Gives back a closed, unlocked journal without answers, but with path_ still set for a message.
  // `detail` is built by the caller before close() runs, so errno is read before close() can
  // change it.
  const auto fail = [&journal](JournalFault fault, std::string detail) {
    journal.close();
    journal.fault_ = fault;
    journal.detail_ = std::move(detail);
    journal.answers_.clear();
    return std::move(journal);
  };

  JournalFolder::Opened opened = JournalFolder::make(folder);
  if (opened.descriptor < 0) return fail(opened.fault, std::move(opened.detail));
  journal.folder_ = opened.descriptor;

  // A run that removes an old journal does so holding its lock; a file unlinked while it was
  // being opened here is opened again, so that answers never go to a file nobody will read.
  for (int attempt = 0; attempt < 3 && journal.file_ < 0; ++attempt) {
    // Opened relative to the checked folder's descriptor, so renaming the path meanwhile cannot
    // lead elsewhere. O_NOFOLLOW refuses a link in the file's place, and O_NONBLOCK keeps the open
    // from waiting on a special file, which S_ISREG then turns away.
    const int file = openat(journal.folder_, journal.name_.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (file < 0) return fail(JournalFault::CannotOpen, std::strerror(errno));
    // Stored before the checks, so that fail() closes it on each way out.
    journal.file_ = file;
    struct stat status {};
    if (fstat(file, &status) != 0) return fail(JournalFault::CannotOpen, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return fail(JournalFault::CannotOpen, std::strerror(EINVAL));
    if (status.st_uid != geteuid()) return fail(JournalFault::NotPrivate, journal.path_);
    const bool alone = lockAlone(file);
    // Saved here because the fstat below may overwrite errno.
    const int error = errno;
    if (fstat(file, &status) != 0) return fail(JournalFault::CannotOpen, std::strerror(errno));
    // The link count is read again after the lock attempt, since the name may have gone between
    // open and lock. It is tested before `alone`: a file already unlinked is replaced by a new one
    // even while its remover still holds the lock, rather than reported as InUse.
    if (status.st_nlink == 0) {
      ::close(journal.file_);
      journal.file_ = -1;
      continue;
    }
    if (!alone) {
      return error == EWOULDBLOCK ? fail(JournalFault::InUse, {})
                                  : fail(JournalFault::CannotOpen, std::strerror(error));
    }
    // O_CREAT's mode applies to a new file and is narrowed by the umask; a file that was already
    // there may have any mode.
    if ((status.st_mode & 07777) != 0600 && fchmod(file, 0600) != 0) {
      return fail(JournalFault::CannotOpen, std::strerror(errno));
    }
  }
  // Reached when three attempts in a row each found their file unlinked.
  if (journal.file_ < 0) return fail(JournalFault::CannotOpen, std::strerror(ENOENT));

  std::string bytes;
  if (!readAll(journal.file_, bytes)) return fail(JournalFault::CannotOpen, std::strerror(errno));
  const std::string_view header = JournalFormat::kHeader;
  // An empty file passes too, as the empty text starts any header. A file holding the header's
  // first 3 bytes is started again, while one with 3 other bytes goes on to UnknownFormat.
  if (bytes.size() < header.size() && header.starts_with(bytes)) {
    const FileSizeSignalHeld held;
    // New, or torn before its first line was whole; the folder is synced so the new entry lasts.
    if (ftruncate(journal.file_, 0) != 0 || !writeAllAt(journal.file_, header, 0) ||
        fdatasync(journal.file_) != 0 || fsync(journal.folder_) != 0) {
      return fail(JournalFault::CannotOpen, std::strerror(errno));
    }
    journal.size_ = header.size();
    return journal;
  }
  // Tested before any truncation, so the content of a foreign file is not touched.
  if (!std::string_view(bytes).starts_with(header)) return fail(JournalFault::UnknownFormat, {});

  JournalFormat::Records records =
      JournalFormat::readRecords(std::string_view(bytes).substr(header.size()));
  journal.answers_ = std::move(records.answers);
  // wholeLength counts from the end of the header. With a header of 10 bytes and whole records
  // ending 300 bytes after it, size_ is 310, and a file of 350 bytes loses its last 40 below.
  journal.size_ = header.size() + records.wholeLength;
  // New records must follow a whole one, or a reader would take them for part of the torn tail.
  if (journal.size_ < bytes.size() && ftruncate(journal.file_, journal.size_) != 0) {
    return fail(JournalFault::CannotOpen, std::strerror(errno));
  }
  return journal;
}

bool Journal::record(const std::vector<std::pair<std::string, BatchAnswer>>& answers) {
  if (!isOpen()) return false;
  if (answers.empty()) return true;
  std::string bytes;
  for (const auto& [number, answer] : answers) JournalFormat::appendRecord(bytes, number, answer);
  const FileSizeSignalHeld held;
  // size_ moves only after the sync. Until then the end of the file, as this object knows it, is
  // still the end of the previous batch.
  if (writeAllAt(file_, bytes, size_) && fdatasync(file_) == 0) {
    size_ += bytes.size();
    return true;
  }
  // Put the file back as it was, so that later records follow a whole one.
  const int error = errno;
  // When the truncation works, the journal stays open and a later batch may still succeed. When it
  // fails, the tail is unknown, so the journal closes and each later record() returns false.
  // `error` keeps the write's reason, which ftruncate may overwrite.
  if (ftruncate(file_, static_cast<off_t>(size_)) != 0) {
    close();
    fault_ = JournalFault::WriteFailed;
    detail_ = std::strerror(error);
  }
  return false;
}

bool Journal::remove() {
  // Unlinked while the lock is held: a run that has this file open but not yet locked then sees a
  // link count of 0 and makes a new one. If unlinking fails, the journal stays open.
  if (!isOpen() || unlinkat(folder_, name_.c_str(), 0) != 0) return false;
  fsync(folder_);
  close();
  return true;
}

std::size_t removeOldJournals() {
  const std::string folder = Journal::defaultFolder();
  return folder.empty() ? 0 : removeOldJournalsAt(folder);
}

std::size_t removeOldJournalsAt(const std::string& folder) {
  const JournalFolder::Opened opened = JournalFolder::open(folder);
  if (opened.descriptor < 0) return 0;
  // closedir closes the descriptor given to fdopendir, and the folder's own is still needed for
  // the calls below, so the listing gets a duplicate.
  const int listing = dup(opened.descriptor);
  DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
  if (entries == nullptr) {
    if (listing >= 0) close(listing);
    close(opened.descriptor);
    return 0;
  }
  // Names are gathered before anything is unlinked, because whether readdir still returns entries
  // removed during the listing is unspecified.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(entries)) {
    if (JournalFormat::isFileName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(entries);

  // With the clock at 10,000,000 this is 7,408,000: a file last written at that second stays, one
  // written a second earlier goes.
  const std::time_t before = std::time(nullptr) - kOldJournalSeconds;
  std::size_t removed = 0;
  for (const std::string& name : names) {
    struct stat status {};
    if (fstatat(opened.descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != geteuid() || status.st_mtime >= before) {
      continue;
    }
    // Held while it is unlinked, so that a run opening it meanwhile finds it in use.
    const int file =
        openat(opened.descriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    // A journal some run holds fails the lock and stays, however old it is.
    if (lockAlone(file) && unlinkat(opened.descriptor, name.c_str(), 0) == 0) ++removed;
    close(file);
  }
  if (removed > 0) fsync(opened.descriptor);
  close(opened.descriptor);
  return removed;
}

}  // namespace idq
