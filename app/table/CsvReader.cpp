#include "app/table/CsvReader.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "app/table/CopyBytes.h"
#include "app/table/TableLimits.h"

namespace idq::table {
namespace {

constexpr std::size_t kSampleBytes = 64 * 1024;
constexpr std::size_t kSampleRecords = 50;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// '\0' stands for no separator at all.
bool isSeparator(char c, char separator) { return separator != '\0' && c == separator; }

// Past a CRLF, LF or CR at `at`, if there is one.
std::size_t skipLineEnd(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '\r') {
    ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  } else if (at < text.size() && text[at] == '\n') {
    ++at;
  }
  return at;
}

// Scans the record at `at`, giving each field to `onField`, and returns where the next one
// starts. A blank line gives no field. After a closing quote, characters up to the next
// separator are kept as they are, as the office suites read such fields.
template <typename OnField>
std::size_t scanRecord(std::string_view text, std::size_t at, const FieldEnds& ends,
                       OnField&& onField) {
  const char separator = ends.separator();
  if (at < text.size() && isLineEnd(text[at])) return skipLineEnd(text, at);
  std::string quoted;
  while (true) {
    std::size_t start = at;
    bool isQuoted = at < text.size() && text[at] == '"';
    if (isQuoted) {
      quoted.clear();
      ++at;
      while (at < text.size()) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {
          quoted.append(text.substr(at));
          at = text.size();
          break;
        }
        quoted.append(text.substr(at, quote - at));
        at = quote + 1;
        if (at < text.size() && text[at] == '"') {
          quoted += '"';
          ++at;
        } else {
          break;
        }
      }
      start = at;
    }
    at = ends.end(text, at);
    // Most fields are not quoted, and go to the sink straight from the text.
    if (isQuoted) {
      quoted.append(text.substr(start, at - start));
      onField(std::string_view(quoted));
    } else {
      onField(text.substr(start, at - start));
    }
    if (at < text.size() && isSeparator(text[at], separator)) {
      ++at;
      continue;
    }
    return skipLineEnd(text, at);
  }
}

// How many records of the sample have each field count, for one separator.
std::map<std::size_t, std::size_t> fieldCounts(std::string_view sample, bool whole,
                                               char separator) {
  const FieldEnds ends(separator);
  std::map<std::size_t, std::size_t> counts;
  std::size_t at = 0;
  for (std::size_t record = 0; record < kSampleRecords && at < sample.size(); ++record) {
    std::size_t fields = 0;
    const std::size_t next =
        scanRecord(sample, at, ends, [&fields](std::string_view) { ++fields; });
    // A record cut by the end of the sample tells nothing.
    const bool ended = next > at && (isLineEnd(sample[next - 1]) || whole);
    if (!ended) break;
    if (fields > 0) ++counts[fields];
    at = next;
  }
  return counts;
}

}  // namespace

char findSeparator(std::string_view utf8) {
  const bool whole = utf8.size() <= kSampleBytes;
  const std::string_view sample = utf8.substr(0, kSampleBytes);
  char best = '\0';
  std::pair<std::size_t, std::size_t> bestScore{0, 0};
  for (const char separator : std::array{',', '\t', ';'}) {
    // The most frequent field count above one, and how many records have it.
    std::pair<std::size_t, std::size_t> score{0, 0};
    for (const auto& [fields, records] : fieldCounts(sample, whole, separator)) {
      if (fields > 1 && std::pair(records, fields) > score) score = {records, fields};
    }
    if (score > bestScore) {
      bestScore = score;
      best = separator;
    }
  }
  return best;
}

template <typename OnField>
bool CsvRecords::scanNext(OnField&& onField) {
  if (tooLarge_ || at_ >= utf8_.size() || ++cells_ > kMaxCells) {
    tooLarge_ = tooLarge_ || at_ < utf8_.size();
    return false;
  }
  at_ = scanRecord(utf8_, at_, ends_, [&](std::string_view field) {
    if (tooLarge_ || ++cells_ > kMaxCells) {
      tooLarge_ = true;
      return;
    }
    onField(field);
  });
  return !tooLarge_;
}

bool CsvRecords::next(std::vector<Cell>& row) {
  std::size_t fields = 0;
  const bool read = scanNext([&](std::string_view field) {
    if (fields == row.size()) row.emplace_back();
    Cell& cell = row[fields++];
    cell.kind = field.empty() ? CellKind::Empty : CellKind::Text;
    cell.exact = true;
    cell.format = NumberFormat();
    cell.number = 0;
    assignBytes(cell.text, field);
  });
  row.resize(read ? fields : 0);
  return read;
}

bool CsvRecords::nextFields(std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t unquoted = 0;
  const bool read = scanNext([&](std::string_view field) {
    // A quoted field's text is made anew, and would not outlive the scan.
    const bool inText = field.data() >= utf8_.data() && field.data() <= utf8_.data() + utf8_.size();
    if (!inText) {
      if (unquoted == unquoted_.size()) unquoted_.emplace_back();
      field = unquoted_[unquoted++].assign(field);
    }
    fields.push_back(field);
  });
  if (!read) fields.clear();
  return read;
}

bool readCsvRows(std::string_view utf8, char separator, std::vector<std::vector<Cell>>& rows) {
  rows.clear();
  const auto lines = static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '\n'));
  rows.reserve(std::min(lines + 1, kMaxCells));
  CsvRecords records(utf8, separator);
  std::vector<Cell> row;
  while (records.next(row)) {
    // Rows mostly have as many fields as the one before.
    const std::size_t width = row.size();
    rows.push_back(std::move(row));
    row = std::vector<Cell>();
    row.reserve(width);
  }
  if (records.tooLarge()) rows.clear();
  return !records.tooLarge();
}

}  // namespace idq::table
