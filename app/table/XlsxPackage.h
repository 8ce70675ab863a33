#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/table/Table.h"

namespace idq::table {

// The zip archive of an .xlsx workbook, opened from a file or from bytes that outlive it.
class XlsxPackage {
 public:
  XlsxPackage() = default;
  ~XlsxPackage();
  XlsxPackage(XlsxPackage&& other) noexcept;
  XlsxPackage& operator=(XlsxPackage&& other) noexcept;
  XlsxPackage(const XlsxPackage&) = delete;
  XlsxPackage& operator=(const XlsxPackage&) = delete;

  // An open package, or one that is not open when the archive cannot be read.
  [[nodiscard]] static XlsxPackage openFile(const std::string& path);
  [[nodiscard]] static XlsxPackage openBytes(std::string_view bytes);

  [[nodiscard]] bool isOpen() const { return archive_ != nullptr; }
  // Whether the archive holds a part of that name (case ignored, as in the package format).
  [[nodiscard]] bool has(const std::string& name) const;
  // The uncompressed size the archive declares for the part, which may be false; 0 when it
  // declares none or there is no such part.
  [[nodiscard]] std::uint64_t declaredSize(const std::string& name) const;
  // Gives the part's uncompressed bytes piece by piece to `sink`, which returns false to stop
  // early. None when the reading went through; NotATable for a missing or damaged part, and
  // TooLarge past kMaxPartBytes, whatever size the archive declares.
  [[nodiscard]] TableFault read(const std::string& name,
                                const std::function<bool(std::string_view)>& sink) const;

 private:
  explicit XlsxPackage(void* archive) : archive_(archive) {}

  void* archive_ = nullptr;
};

}  // namespace idq::table
