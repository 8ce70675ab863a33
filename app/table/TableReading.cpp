/*
 * Reads a table from a file or from memory, choosing the reader by the first bytes. Workbooks go
 * to sheetFormats() and text goes through readText, which checks, decodes and splits it.
 * readTableFile reads only the signature before it decides; a pipe or device is then read into
 * memory and handed to readTableBytes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "app/table/CsvReader.h"
#include "app/table/SheetChoice.h"
#include "app/table/SheetFormats.h"
#include "app/table/Table.h"
#include "app/table/TableLimits.h"
#include "app/table/TextDecoding.h"

namespace idq {
namespace {

constexpr std::string_view kZipEntry("PK\x03\x04", 4);
// A zip with no entries begins with its end record, so it goes to the .xlsx reader rather than
// being taken for text.
constexpr std::string_view kZipEmpty("PK\x05\x06", 4);
constexpr std::string_view kCompoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// The kind the first bytes tell.
TableKind kindOf(std::string_view head) {
  if (head.starts_with(kZipEntry) || head.starts_with(kZipEmpty)) return TableKind::Xlsx;
  if (head.starts_with(kCompoundDocument)) return TableKind::Xls;
  return TableKind::Text;
}

TableRead failed(TableKind kind, TableFault fault) {
  TableRead read;
  read.kind = kind;
  read.fault = fault;
  return read;
}

TableRead readText(std::string bytes, const std::string& sheet, TextCells textCells) {
  // Text counts as one sheet without a name, so "" and "1" give index 0, while "2" gives -1.
  if (table::chooseSheet({std::string()}, sheet) < 0)
    return failed(TableKind::Text, TableFault::NoSuchSheet);
  if (table::looksBinary(bytes)) return failed(TableKind::Text, TableFault::NotATable);
  TableRead read;
  read.text.bytes = table::textFileToUtf8(std::move(bytes), read.text.start);
  read.text.separator = table::findSeparator(read.text.utf8());
  if (textCells == TextCells::Kept) return read;
  if (!table::readCsvRows(read.text.utf8(), read.text.separator, read.table.rows))
    return failed(TableKind::Text, TableFault::TooLarge);
  // The cells own their strings, so the decoded text is released rather than returned a second
  // time.
  read.text = TableText();
  return read;
}

// The one owner of a file descriptor opened for reading.
class InputFile {
 public:
  explicit InputFile(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~InputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  [[nodiscard]] int get() const { return descriptor_; }

  // Appends up to `limit` more bytes, to the end of the file; false on a read error. The bytes
  // are read straight into `bytes`, into the room it has first.
  bool readInto(std::string& bytes, std::uint64_t limit) const {
    constexpr std::size_t kPiece = 64 * 1024;
    while (limit > 0) {
      const std::size_t size = bytes.size();
      // Room already reserved is used first; a full string grows by up to 64 KiB a round.
      const std::size_t room = bytes.capacity() > size ? bytes.capacity() - size : kPiece;
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(limit, room));
      bytes.resize(size + want);
      const ssize_t count = ::read(descriptor_, bytes.data() + size, want);
      // Cuts off what the read did not fill. This comes before the EINTR test, so a retry starts
      // again from the old size.
      bytes.resize(size + (count > 0 ? static_cast<std::size_t>(count) : 0));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return false;
      // The end of the file is a success even when fewer than `limit` bytes came.
      if (count == 0) return true;
      limit -= static_cast<std::uint64_t>(count);
    }
    return true;
  }

 private:
  int descriptor_;
};

}  // namespace

TableRead readTableBytes(std::string bytes, const std::string& sheet, TextCells textCells) {
  const TableKind kind = kindOf(bytes);
  if (bytes.size() > table::kMaxInputBytes) return failed(kind, TableFault::TooLarge);
  switch (kind) {
    case TableKind::Xlsx:
      return table::sheetFormats().readXlsxBytes(bytes, sheet);
    case TableKind::Xls:
      return table::sheetFormats().readXlsBytes(bytes, sheet);
    case TableKind::Text:
      break;
  }
  return readText(std::move(bytes), sheet, textCells);
}

TableRead readTableFile(const std::string& path, const std::string& sheet, TextCells textCells) {
  const InputFile file(path);
  struct stat status {};
  // Opening a directory for reading succeeds on Linux, so it has to be turned down here.
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode))
    return failed(TableKind::Text, TableFault::CannotRead);
  std::string bytes;
  // Eight bytes cover the longest signature; a shorter file gives fewer and still gets a kind.
  if (!file.readInto(bytes, kCompoundDocument.size()))
    return failed(TableKind::Text, TableFault::CannotRead);
  const TableKind kind = kindOf(bytes);
  // A pipe or a device is read whole, and then read as bytes.
  if (!S_ISREG(status.st_mode)) {
    // One byte past the limit is allowed in, so that input too long shows as such in
    // readTableBytes instead of being cut to the limit unnoticed.
    if (!file.readInto(bytes, table::kMaxInputBytes + 1 - bytes.size()))
      return failed(kind, TableFault::CannotRead);
    return readTableBytes(std::move(bytes), sheet, textCells);
  }
  if (static_cast<std::uint64_t>(status.st_size) > table::kMaxInputBytes)
    return failed(kind, TableFault::TooLarge);
  switch (kind) {
    case TableKind::Xlsx:
      // The workbook readers get the path, not the bytes read so far.
      return table::sheetFormats().readXlsxFile(path, sheet);
    case TableKind::Xls:
      return table::sheetFormats().readXlsFile(path, sheet);
    case TableKind::Text:
      break;
  }
  // The spare byte leaves room for the last read, which finds the end of the file without growing
  // the string.
  bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
  if (!file.readInto(bytes, table::kMaxInputBytes + 1 - bytes.size()))
    return failed(kind, TableFault::CannotRead);
  // The file may have grown since fstat, so the bytes really read are measured again.
  if (bytes.size() > table::kMaxInputBytes) return failed(kind, TableFault::TooLarge);
  return readText(std::move(bytes), sheet, textCells);
}

}  // namespace idq
