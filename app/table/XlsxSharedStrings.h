#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/table/Table.h"
#include "app/table/XlsxPackage.h"

namespace idq::table {

// The text of one string item, a shared string (<si>) or an inline one (<is>), fed with the
// events inside it: its <t> runs joined, phonetic runs (<rPh>) left out.
class StringItem {
 public:
  void start(std::string_view name);
  void end(std::string_view name);
  void text(std::string_view characters);
  // The text with its _xHHHH_ escapes decoded; the item is empty again afterwards.
  [[nodiscard]] std::string take();

 private:
  std::string text_;
  int inText_ = 0;
  int inPhonetic_ = 0;
};

// The _xHHHH_ escapes by which the format writes characters XML cannot hold, decoded.
[[nodiscard]] std::string decodeEscapes(std::string text);

// Reads the shared strings part, in order. NotATable when it is malformed, TooLarge past the
// part or cell limit.
[[nodiscard]] TableFault readSharedStrings(const XlsxPackage& package, const std::string& part,
                                           std::vector<std::string>& strings);

}  // namespace idq::table
