#include "app/table/XlsxSheet.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "app/table/NumberCell.h"
#include "app/table/TableLimits.h"
#include "app/table/XlsxPart.h"
#include "app/table/XlsxSharedStrings.h"
#include "app/table/XmlReader.h"

namespace idq::table {
namespace {

bool parseCount(std::string_view text, std::size_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' ||
                           text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

class Worksheet : public XmlHandler {
 public:
  Worksheet(const std::vector<std::string>& strings, const std::vector<std::string>& formats,
            std::vector<std::vector<Cell>>& rows)
      : strings_(strings), rows_(rows) {
    // Each style's format looked up once, not once a cell.
    formats_.reserve(formats.size());
    for (const std::string& code : formats) formats_.emplace_back(code);
  }

  void start(std::string_view name, const char** attributes) override {
    if (inInline_) {
      item_.start(name);
    } else if (name == "sheetData") {
      inSheetData_ = true;
    } else if (!inSheetData_) {
      return;
    } else if (name == "row") {
      startRow(xmlAttribute(attributes, "r"));
    } else if (name == "c") {
      startCell(attributes);
    } else if (name == "v" && inCell_) {
      inValue_ = true;
    } else if (name == "is" && inCell_) {
      inInline_ = true;
    }
  }

  void end(std::string_view name) override {
    if (inInline_) {
      if (name == "is") {
        inInline_ = false;
        inlineText_ = item_.take();
      } else {
        item_.end(name);
      }
    } else if (name == "v") {
      inValue_ = false;
    } else if (name == "c" && inCell_) {
      inCell_ = false;
      place(finishCell());
    } else if (name == "sheetData") {
      inSheetData_ = false;
      done_ = true;
    }
  }

  void text(std::string_view characters) override {
    if (inInline_) {
      item_.text(characters);
    } else if (inValue_) {
      value_.append(characters);
    }
  }

  [[nodiscard]] bool stopped() const override { return done_ || fault_ != TableFault::None; }
  [[nodiscard]] TableFault fault() const { return fault_; }

 private:
  void startRow(const char* reference) {
    std::size_t number = 0;
    if (reference == nullptr) {
      row_ = nextRow_;
    } else if (parseCount(reference, number) && number >= 1 && number <= kMaxRows) {
      row_ = number - 1;
    } else {
      fault_ = TableFault::NotATable;
    }
    nextRow_ = row_ + 1;
    nextColumn_ = 0;
  }

  void startCell(const char** attributes) {
    inCell_ = true;
    value_.clear();
    inlineText_.clear();
    type_ = "n";
    style_ = 0;
    const char* reference = nullptr;
    // One pass over the attributes: a sheet has a cell for every few bytes.
    for (; *attributes != nullptr; attributes += 2) {
      const std::string_view name = xmlLocalName(attributes[0]);
      if (name == "r") {
        reference = attributes[1];
      } else if (name == "t") {
        type_ = attributes[1];
      } else if (name == "s" && !parseCount(attributes[1], style_)) {
        style_ = 0;
      }
    }
    if (reference != nullptr) {
      if (!parseCellReference(reference, row_, column_)) fault_ = TableFault::NotATable;
      nextRow_ = row_ + 1;
    } else {
      column_ = nextColumn_;
    }
    nextColumn_ = column_ + 1;
  }

  Cell finishCell() {
    if (type_ == "inlineStr") return textCell(std::move(inlineText_));
    if (type_ == "str" || type_ == "e" || type_ == "d") return textCell(std::move(value_));
    const std::string_view value = trimmed(value_);
    if (type_ == "s") {
      std::size_t index = 0;
      if (!parseCount(value, index) || index >= strings_.size()) return {};
      return textCell(strings_[index]);
    }
    if (type_ == "b") {
      if (value.empty()) return {};
      return textCell(value == "1" ? "TRUE" : "FALSE");
    }
    if (value.empty()) return {};
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
      return textCell(std::string(value));
    return numberCell(number, style_ < formats_.size() ? formats_[style_] : NumberFormat());
  }

  void place(Cell cell) {
    if (cell.kind == CellKind::Empty || fault_ != TableFault::None) return;
    if (row_ >= rows_.size()) {
      cells_ += row_ + 1 - rows_.size();
      if (cells_ > kMaxCells) {
        fault_ = TableFault::TooLarge;
        return;
      }
      rows_.resize(row_ + 1);
    }
    std::vector<Cell>& row = rows_[row_];
    if (column_ >= row.size()) {
      cells_ += column_ + 1 - row.size();
      if (cells_ > kMaxCells) {
        fault_ = TableFault::TooLarge;
        return;
      }
      row.resize(column_ + 1);
    }
    row[column_] = std::move(cell);
  }

  const std::vector<std::string>& strings_;
  std::vector<NumberFormat> formats_;
  std::vector<std::vector<Cell>>& rows_;
  StringItem item_;
  std::string value_;
  std::string inlineText_;
  std::string type_;
  std::size_t style_ = 0;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t nextRow_ = 0;
  std::size_t nextColumn_ = 0;
  // Rows and cells made so far, the Empty ones that fill gaps included.
  std::size_t cells_ = 0;
  bool inSheetData_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
  bool done_ = false;
  TableFault fault_ = TableFault::None;
};

}  // namespace

bool parseCellReference(std::string_view reference, std::size_t& row, std::size_t& column) {
  std::size_t at = 0;
  std::size_t letters = 0;
  while (at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z' && at < 3) {
    letters = letters * 26 + static_cast<std::size_t>(reference[at] - 'A' + 1);
    ++at;
  }
  std::size_t number = 0;
  if (at == 0 || !parseCount(reference.substr(at), number)) return false;
  if (letters > kMaxColumns || number < 1 || number > kMaxRows) return false;
  row = number - 1;
  column = letters - 1;
  return true;
}

TableFault readWorksheet(const XlsxPackage& package, const std::string& part,
                         const std::vector<std::string>& strings,
                         const std::vector<std::string>& formats,
                         std::vector<std::vector<Cell>>& rows) {
  rows.clear();
  Worksheet sheet(strings, formats, rows);
  TableFault fault = readXmlPart(package, part, sheet);
  if (fault == TableFault::None) fault = sheet.fault();
  if (fault != TableFault::None) rows.clear();
  return fault;
}

}  // namespace idq::table
