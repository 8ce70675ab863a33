#include "app/table/XlsxSheet.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "app/table/NumberCell.h"
#include "app/table/TableLimits.h"
#include "app/table/XlsxPart.h"
#include "app/table/XlsxSharedStrings.h"
#include "app/table/XlsxSheetPieces.h"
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

// A piece of the sheet data read on its own: rows_[0] is the sheet's row `firstRow`, the
// parse starts inside the sheetData, and the cells of all the pieces count against one limit.
struct SheetPiece {
  std::size_t firstRow = 0;
  std::atomic<std::size_t>* cells = nullptr;
  bool insideSheetData = false;
};

class Worksheet : public XmlHandler {
 public:
  Worksheet(const std::vector<std::string>& strings, const std::vector<std::string>& formats,
            std::vector<std::vector<Cell>>& rows, SheetPiece piece = {})
      : strings_(strings),
        rows_(rows),
        base_(piece.firstRow),
        sharedCells_(piece.cells),
        inSheetData_(piece.insideSheetData) {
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
    // A piece holds no row before its first; the sheet is then read whole.
    if (row_ < base_) {
      fault_ = TableFault::NotATable;
      return;
    }
    const std::size_t at = row_ - base_;
    if (at >= rows_.size()) {
      if (!count(at + 1 - rows_.size())) return;
      rows_.resize(at + 1);
    }
    std::vector<Cell>& row = rows_[at];
    if (column_ >= row.size()) {
      if (!count(column_ + 1 - row.size())) return;
      row.resize(column_ + 1);
    }
    row[column_] = std::move(cell);
  }

  // False, and TooLarge, once the cells made pass the limit.
  bool count(std::size_t more) {
    cells_ += more;
    if (sharedCells_ != nullptr) cells_ = sharedCells_->fetch_add(more) + more;
    if (cells_ <= kMaxCells) return true;
    fault_ = TableFault::TooLarge;
    return false;
  }

  const std::vector<std::string>& strings_;
  std::vector<NumberFormat> formats_;
  std::vector<std::vector<Cell>>& rows_;
  std::size_t base_ = 0;
  std::atomic<std::size_t>* sharedCells_ = nullptr;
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
  bool inSheetData_;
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

namespace {

// A sheet this long is read in pieces side by side: expat, a byte at a time, is most of the
// reading. Up to the limit it is inflated whole first, which costs its size in memory for
// the while.
constexpr std::size_t kPieceBytes = 2 << 20;
constexpr std::size_t kMaxPieces = 8;
constexpr std::uint64_t kMaxWholeBytes = 64 << 20;
constexpr std::size_t kFeedBytes = 256 * 1024;

// Feeds `xml` to the reader a block at a time until the handler stops; false once it is not
// well formed.
bool feedBlocks(XmlReader& reader, const XmlHandler& handler, std::string_view xml) {
  for (std::size_t at = 0; at < xml.size(); at += kFeedBytes) {
    if (!reader.feed(xml.data() + at, std::min(kFeedBytes, xml.size() - at), false)) return false;
    if (handler.stopped()) return true;
  }
  return true;
}

// The sheet read from bytes in memory in one parse, as readXmlPart reads a part.
TableFault readWhole(std::string_view xml, const std::vector<std::string>& strings,
                     const std::vector<std::string>& formats,
                     std::vector<std::vector<Cell>>& rows) {
  rows.clear();
  Worksheet sheet(strings, formats, rows);
  XmlReader reader(sheet);
  TableFault fault = TableFault::None;
  const bool wellFormed = feedBlocks(reader, sheet, xml);
  if (!sheet.stopped() && (!wellFormed || !reader.feed(nullptr, 0, true)))
    fault = TableFault::NotATable;
  if (fault == TableFault::None) fault = sheet.fault();
  if (fault != TableFault::None) rows.clear();
  return fault;
}

// One piece after the first: whole rows, parsed as the content of an element of its own.
bool readPiece(std::string_view xml, const std::vector<std::string>& strings,
               const std::vector<std::string>& formats, SheetPiece piece,
               std::vector<std::vector<Cell>>& rows) {
  Worksheet sheet(strings, formats, rows, piece);
  XmlReader reader(sheet);
  static constexpr std::string_view kOpen = "<piece>";
  static constexpr std::string_view kClose = "</piece>";
  return reader.feed(kOpen.data(), kOpen.size(), false) && feedBlocks(reader, sheet, xml) &&
         !sheet.stopped() && reader.feed(kClose.data(), kClose.size(), true) &&
         sheet.fault() == TableFault::None;
}

// Puts a later piece's rows over the rows before, cell by cell where both have a row, as one
// parse would have placed them.
void mergeRows(std::vector<std::vector<Cell>>& rows, std::vector<std::vector<Cell>>& piece,
               std::size_t firstRow) {
  if (piece.empty()) return;
  if (rows.size() < firstRow + piece.size()) rows.resize(firstRow + piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    std::vector<Cell>& into = rows[firstRow + i];
    if (into.empty()) {
      into = std::move(piece[i]);
      continue;
    }
    if (into.size() < piece[i].size()) into.resize(piece[i].size());
    for (std::size_t column = 0; column < piece[i].size(); ++column) {
      if (piece[i][column].kind != CellKind::Empty) into[column] = std::move(piece[i][column]);
    }
  }
  std::vector<std::vector<Cell>>().swap(piece);
}

// The sheet read in pieces side by side; false, with no rows, when any piece did not read
// cleanly (the sheet is then read whole, which says why).
bool readInPieces(std::string_view xml, const SheetPieces& pieces,
                  const std::vector<std::string>& strings, const std::vector<std::string>& formats,
                  std::vector<std::vector<Cell>>& rows) {
  const std::size_t later = pieces.starts.size();
  std::atomic<std::size_t> cells = 0;
  std::vector<std::vector<std::vector<Cell>>> pieceRows(later);
  // Each piece's outcome; plain chars, as a vector of bool shares its bytes among threads.
  std::vector<char> clean(later, 0);
  const auto readLater = [&](std::size_t i) {
    const std::size_t end = i + 1 < later ? pieces.starts[i + 1] : pieces.end;
    clean[i] = readPiece(xml.substr(pieces.starts[i], end - pieces.starts[i]), strings, formats,
                         {pieces.firstRows[i], &cells, true}, pieceRows[i])
                   ? 1
                   : 0;
  };
  std::vector<std::thread> threads;
  threads.reserve(later);
  for (std::size_t i = 0; i < later; ++i) {
    try {
      threads.emplace_back(readLater, i);
    } catch (const std::system_error&) {
      // Without a thread the piece is read here.
      readLater(i);
    }
  }
  // The first piece here, up to the next, and then the end of the sheetData and what follows.
  rows.clear();
  Worksheet first(strings, formats, rows, {0, &cells, false});
  XmlReader reader(first);
  bool firstClean = feedBlocks(reader, first, xml.substr(0, pieces.starts.front())) &&
                    !first.stopped() && feedBlocks(reader, first, xml.substr(pieces.end)) &&
                    first.stopped() && first.fault() == TableFault::None;
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < later && firstClean; ++i) {
    firstClean = clean[i] != 0;
    if (firstClean) mergeRows(rows, pieceRows[i], pieces.firstRows[i]);
  }
  // The cells as one parse counts them: every row and every cell, the Empty ones included.
  std::size_t total = rows.size();
  for (const std::vector<Cell>& row : rows) total += row.size();
  if (!firstClean || total > kMaxCells) {
    rows.clear();
    return false;
  }
  return true;
}

}  // namespace

TableFault readWorksheet(const XlsxPackage& package, const std::string& part,
                         const std::vector<std::string>& strings,
                         const std::vector<std::string>& formats,
                         std::vector<std::vector<Cell>>& rows) {
  rows.clear();
  std::string xml;
  // Room made once: grown as it fills, the text would be copied over and over.
  xml.reserve(std::min(package.declaredSize(part), kMaxWholeBytes));
  bool whole = true;
  const TableFault read = package.read(part, [&](std::string_view piece) {
    whole = xml.size() + piece.size() <= kMaxWholeBytes;
    if (whole) xml.append(piece);
    return whole;
  });
  if (read == TableFault::None && whole) {
    // A short sheet is read whole without asking how many processors there are.
    std::size_t count = std::min(kMaxPieces, xml.size() / kPieceBytes);
    if (count >= 2) count = std::min<std::size_t>(count, std::thread::hardware_concurrency());
    const SheetPieces pieces = findSheetPieces(xml, count);
    if (!pieces.starts.empty() && readInPieces(xml, pieces, strings, formats, rows))
      return TableFault::None;
    return readWhole(xml, strings, formats, rows);
  }
  // Too long to hold, or damaged on the way: parsed as it is inflated, as far as it goes.
  xml = std::string();
  Worksheet sheet(strings, formats, rows);
  TableFault fault = readXmlPart(package, part, sheet);
  if (fault == TableFault::None) fault = sheet.fault();
  if (fault != TableFault::None) rows.clear();
  return fault;
}

}  // namespace idq::table
