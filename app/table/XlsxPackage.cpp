/*
 * Wraps a libzip archive, opened read-only, and streams its parts to a callback. A failed open
 * leaves a null archive_, which the other methods test before they call libzip. Parts are looked
 * up by name without regard to case, then handled by index. The size limit is applied twice in
 * read(): to the declared size, to refuse early, and to the bytes really inflated, as the declared
 * size may be wrong.
 */
#include "app/table/XlsxPackage.h"

#include <zip.h>

#include <utility>
#include <vector>

#include "app/table/TableLimits.h"

namespace idq::table {
namespace {

zip_t* archiveOf(void* archive) { return static_cast<zip_t*>(archive); }

// The one owner of an open member of the archive.
class PartFile {
 public:
  PartFile(zip_t* archive, zip_uint64_t index) : file_(zip_fopen_index(archive, index, 0)) {}
  // The member is closed on every way out of read(), while the archive is still open.
  ~PartFile() {
    if (file_ != nullptr) zip_fclose(file_);
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  [[nodiscard]] zip_file_t* get() const { return file_; }

 private:
  zip_file_t* file_;
};

}  // namespace

XlsxPackage::~XlsxPackage() {
  // zip_discard closes the archive without writing anything back.
  if (archive_ != nullptr) zip_discard(archiveOf(archive_));
}

XlsxPackage::XlsxPackage(XlsxPackage&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)) {}

XlsxPackage& XlsxPackage::operator=(XlsxPackage&& other) noexcept {
  // Without this test a move onto itself would discard the archive and then keep the dead pointer.
  if (this != &other) {
    if (archive_ != nullptr) zip_discard(archiveOf(archive_));
    archive_ = std::exchange(other.archive_, nullptr);
  }
  return *this;
}

XlsxPackage XlsxPackage::openFile(const std::string& path) {
  int error = 0;
  return XlsxPackage(zip_open(path.c_str(), ZIP_RDONLY, &error));
}

XlsxPackage XlsxPackage::openBytes(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes. It does not copy them either, so they must stay in
  // place as long as the package is used.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = nullptr;
  if (source != nullptr) {
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // On failure the source is still ours to free; on success the archive owns it.
    if (archive == nullptr) zip_source_free(source);
  }
  zip_error_fini(&error);
  return XlsxPackage(archive);
}

bool XlsxPackage::has(const std::string& name) const {
  return isOpen() && zip_name_locate(archiveOf(archive_), name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::uint64_t XlsxPackage::declaredSize(const std::string& name) const {
  if (!isOpen()) return 0;
  zip_t* archive = archiveOf(archive_);
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size may be read only when ZIP_STAT_SIZE is among the valid fields.
  if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0)
    return 0;
  return stat.size;
}

TableFault XlsxPackage::read(const std::string& name,
                             const std::function<bool(std::string_view)>& sink) const {
  if (!isOpen()) return TableFault::NotATable;
  zip_t* archive = archiveOf(archive_);
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return TableFault::NotATable;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    return TableFault::NotATable;
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxPartBytes) return TableFault::TooLarge;

  const PartFile file(archive, static_cast<zip_uint64_t>(index));
  if (file.get() == nullptr) return TableFault::NotATable;
  std::vector<char> buffer(256 * 1024);
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) return TableFault::NotATable;
    if (got == 0) return TableFault::None;
    total += static_cast<std::uint64_t>(got);
    // Checked before the sink is called, so the sink is not given more than kMaxPartBytes in all.
    if (total > kMaxPartBytes) return TableFault::TooLarge;
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
      return TableFault::None;
  }
}

}  // namespace idq::table
