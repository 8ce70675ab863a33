/*
 * Turns a request for a sheet into an index, trying exact names before a number.
 */
#include "app/table/SheetChoice.h"

#include <charconv>
#include <system_error>

namespace idq::table {

int chooseSheet(const std::vector<std::string>& names, const std::string& wanted) {
  if (names.empty()) return -1;
  if (wanted.empty()) return 0;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == wanted) return static_cast<int>(index);
  }
  std::size_t number = 0;
  const char* end = wanted.data() + wanted.size();
  const auto [stop, error] = std::from_chars(wanted.data(), end, number);
  // The whole text must be the number: "2x" stops early and gives -1, as do "0" and a number past
  // the last sheet.
  if (error != std::errc() || stop != end || number < 1 || number > names.size()) return -1;
  return static_cast<int>(number - 1);
}

}  // namespace idq::table
