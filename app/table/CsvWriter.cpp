#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/table/FileReplacement.h"
#include "app/table/Table.h"
#include "app/table/TableSink.h"
#include "app/table/TableWriter.h"

namespace idq {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The bytes that call for quotes wherever they stand, for each separator written.
constexpr std::array<unsigned char, 256> quotedBytes(char separator) {
  std::array<unsigned char, 256> quoted{};
  for (const char c : {separator, '"', '\r', '\n'}) quoted[static_cast<unsigned char>(c)] = 1;
  return quoted;
}
constexpr std::array<unsigned char, 256> kCommaQuoted = quotedBytes(',');
constexpr std::array<unsigned char, 256> kTabQuoted = quotedBytes('\t');

char* writeField(char* out, std::string_view field, char separator) {
  if (field.empty()) return out;
  if (!isBlank(field.front()) && !isBlank(field.back())) {
    // Most fields need no quotes: each is copied as it is looked at, and written again only
    // when a byte of it calls for them.
    const std::array<unsigned char, 256>& quoted = separator == ',' ? kCommaQuoted : kTabQuoted;
    unsigned char found = 0;
    char* at = out;
    for (const char c : field) {
      *at++ = c;
      found |= quoted[static_cast<unsigned char>(c)];
    }
    if (found == 0) return at;
  }
  *out++ = '"';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

// The most bytes the row takes: every field quoted and every byte of it a quote, doubled.
std::size_t mostBytes(const std::vector<Cell>& row) {
  std::size_t most = row.size() + 2;
  for (const Cell& cell : row) most += 2 + 2 * cell.text.size();
  return most;
}
std::size_t mostBytes(const std::vector<std::string_view>& row) {
  std::size_t most = row.size() + 2;
  for (const std::string_view text : row) most += 2 + 2 * text.size();
  return most;
}

const std::string& fieldText(const Cell& cell) { return cell.text; }
std::string_view fieldText(std::string_view text) { return text; }
bool isEmptyField(const Cell& cell) { return cell.kind == CellKind::Empty; }
bool isEmptyField(std::string_view text) { return text.empty(); }

template <typename Field>
void appendFields(std::string& out, const std::vector<Field>& row, char separator) {
  const std::size_t start = out.size();
  out.resize(start + mostBytes(row));
  char* at = out.data() + start;
  for (std::size_t column = 0; column < row.size(); ++column) {
    if (column > 0) *at++ = separator;
    if (!isEmptyField(row[column])) at = writeField(at, fieldText(row[column]), separator);
  }
  *at++ = '\r';
  *at++ = '\n';
  out.resize(static_cast<std::size_t>(at - out.data()));
}

// The text goes out a piece at a time, so a long list is never held twice.
class CsvSink final : public table::TableSink {
 public:
  // The piece grows as rows come: a short list never asks for the room of a long one.
  CsvSink(const std::string& path, Durability durability) : file_(path), durability_(durability) {
    piece_ = "\xEF\xBB\xBF";
  }

  [[nodiscard]] bool isOpen() const { return file_.isOpen(); }

  bool add(const std::vector<Cell>& row) override {
    appendCsvRow(piece_, row, ',');
    if (piece_.size() < kPiece) return true;
    const bool written = file_.write(piece_);
    piece_.clear();
    return written;
  }

  bool addCsv(std::string_view rows) override {
    // A large piece goes out as it is rather than copied.
    if (rows.size() < kDirect && piece_.size() + rows.size() < kPiece) {
      piece_.append(rows);
      return true;
    }
    const bool written = file_.write(piece_) && file_.write(rows);
    piece_.clear();
    return written;
  }

  bool finish() override { return file_.write(piece_) && file_.commit(durability_); }

 private:
  static constexpr std::size_t kPiece = 1 << 20;
  static constexpr std::size_t kDirect = 64 << 10;

  table::FileReplacement file_;
  Durability durability_;
  std::string piece_;
};

}  // namespace

std::unique_ptr<table::TableSink> table::csvSink(const std::string& path, Durability durability) {
  auto sink = std::make_unique<CsvSink>(path, durability);
  if (!sink->isOpen()) return nullptr;
  return sink;
}

void appendCsvRow(std::string& out, const std::vector<Cell>& row, char separator) {
  appendFields(out, row, separator);
}

void appendCsvRow(std::string& out, const std::vector<std::string_view>& row, char separator) {
  appendFields(out, row, separator);
}

std::string csvText(const std::vector<std::vector<Cell>>& rows, char separator) {
  std::string out;
  for (const std::vector<Cell>& row : rows) appendCsvRow(out, row, separator);
  return out;
}

bool writeCsv(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  TableWriter writer(path, TableFormat::Csv);
  for (const std::vector<Cell>& row : rows) {
    if (!writer.add(row)) return false;
  }
  return writer.finish();
}

}  // namespace idq
