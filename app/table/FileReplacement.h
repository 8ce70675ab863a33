#pragma once

#include <string>
#include <string_view>

#include "app/table/Durability.h"

namespace idq::table {

// A new file beside `target` that takes the target's place only on commit(), so a reader
// of the target sees the old file or the whole new one. Not committed, it is removed.
class FileReplacement {
 public:
  // Creates the temporary file (mode 0666 less the umask); isOpen() tells whether it could.
  explicit FileReplacement(std::string target);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  [[nodiscard]] bool isOpen() const { return descriptor_ >= 0; }
  // Where a library that opens files by name writes the content.
  [[nodiscard]] const std::string& temporaryPath() const { return temporary_; }
  // Writes all of `bytes` at the current position; false on failure.
  [[nodiscard]] bool write(std::string_view bytes);
  // Flushes the content to disk (unless only Written is asked for) and renames it over the
  // target; false on failure, and then the temporary file is gone and the target untouched.
  [[nodiscard]] bool commit(Durability durability = Durability::OnDisk);

 private:
  void discard();

  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
};

}  // namespace idq::table
