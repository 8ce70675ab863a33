/*
 * Puts new content into a hidden temporary file in the target's own folder, then renames it over
 * the target. The constructor opens the descriptor, write() sends bytes through it, and commit()
 * closes it and renames; the destructor removes what was not committed. Without an open
 * descriptor, write() and commit() return false.
 */
#include "app/table/FileReplacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace idq::table {
namespace {

std::string randomSuffix() {
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  std::string suffix;
  for (const unsigned char byte : bytes) {
    suffix += "0123456789abcdef"[byte >> 4];
    suffix += "0123456789abcdef"[byte & 15];
  }
  return suffix;
}

}  // namespace

FileReplacement::FileReplacement(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') return;
  // The folder is kept because rename() works only within one file system.
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // mkstemp would give 0600; a name of our own keeps the umask's say over the mode.
  for (int attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
    const std::string suffix = randomSuffix();
    if (suffix.empty()) return;
    temporary_ = folder + "." + name + "." + suffix + ".part";
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // EEXIST means the name is taken, so another suffix is tried; other errors end the loop.
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0) temporary_.clear();
}

FileReplacement::~FileReplacement() { discard(); }

bool FileReplacement::write(std::string_view bytes) {
  while (isOpen() && !bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // A write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return isOpen();
}

bool FileReplacement::commit(Durability durability) {
  if (!isOpen()) return false;
  // Flushing comes before the rename, or a crash could leave the target's name on content not yet
  // on disk.
  const bool flushed = durability == Durability::Written || ::fsync(descriptor_) == 0;
  const bool closed = ::close(descriptor_) == 0;
  // Reset whatever close() returned, so discard() cannot close a number since given to another
  // file.
  descriptor_ = -1;
  if (!flushed || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void FileReplacement::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace idq::table
