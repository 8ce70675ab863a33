#include "app/table/XlsxSheetPieces.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "app/table/TableLimits.h"

namespace idq::table {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool endsName(char c) { return isSpace(c) || c == '>' || c == '/' || c == '='; }

std::string_view localName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == kNone ? name : name.substr(colon + 1);
}

// The tag's name, written at `at` just past its "<" or "</".
std::string_view nameAt(std::string_view xml, std::size_t at) {
  std::size_t end = at;
  while (end < xml.size() && !endsName(xml[end])) ++end;
  return xml.substr(at, end - at);
}

// Where the byte order mark and the XML declaration end, or kNone for a document that may not
// be UTF-8 (its pieces, parsed alone, would be taken as UTF-8).
std::size_t prologEnd(std::string_view xml) {
  std::size_t at = 0;
  if (xml.starts_with("\xEF\xBB\xBF")) at = 3;
  if (xml.substr(at).starts_with("<?xml")) {
    const std::size_t close = xml.find("?>", at);
    if (close == kNone) return kNone;
    const std::string_view declaration = xml.substr(at, close - at);
    const std::size_t encoding = declaration.find("encoding");
    if (encoding != kNone) {
      std::string_view value = declaration.substr(encoding + 8);
      while (!value.empty() && (isSpace(value.front()) || value.front() == '=' ||
                                value.front() == '"' || value.front() == '\''))
        value.remove_prefix(1);
      if (value.size() < 5 || (value[0] != 'U' && value[0] != 'u') ||
          (value[1] != 'T' && value[1] != 't') || (value[2] != 'F' && value[2] != 'f') ||
          value[3] != '-' || value[4] != '8')
        return kNone;
    }
    return close + 2;
  }
  return xml.substr(at).starts_with("<") ? at : kNone;
}

// The row number a row's start tag at `at` (its "<") gives, 0-based, or kNone when the tag is
// no row's or names none.
std::size_t rowNumberAt(std::string_view xml, std::size_t at) {
  const std::string_view name = nameAt(xml, at + 1);
  if (localName(name) != "row") return kNone;
  std::size_t position = at + 1 + name.size();
  while (position < xml.size()) {
    while (position < xml.size() && isSpace(xml[position])) ++position;
    if (position >= xml.size() || xml[position] == '>' || xml[position] == '/') return kNone;
    const std::string_view attribute = nameAt(xml, position);
    position += attribute.size();
    while (position < xml.size() && isSpace(xml[position])) ++position;
    if (position >= xml.size() || xml[position] != '=') return kNone;
    ++position;
    while (position < xml.size() && isSpace(xml[position])) ++position;
    if (position >= xml.size() || (xml[position] != '"' && xml[position] != '\'')) return kNone;
    const std::size_t close = xml.find(xml[position], position + 1);
    if (close == kNone) return kNone;
    if (localName(attribute) == "r") {
      const std::string_view value = xml.substr(position + 1, close - position - 1);
      std::size_t number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (error != std::errc() || end != value.data() + value.size() || number < 1 ||
          number > kMaxRows)
        return kNone;
      return number - 1;
    }
    position = close + 1;
  }
  return kNone;
}

// Where the start tag of the sheetData at `at` (its "<") ends, past its ">"; kNone for an
// empty element or one not closed.
std::size_t startTagEnd(std::string_view xml, std::size_t at) {
  char quote = 0;
  for (std::size_t position = at + 1; position < xml.size(); ++position) {
    const char c = xml[position];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return xml[position - 1] == '/' ? kNone : position + 1;
    }
  }
  return kNone;
}

// Whether "<" and then `mark` is written anywhere in `text`: the mark is looked for, as it is
// rare in a sheet and "<" is not.
bool hasMarkup(std::string_view text, char mark) {
  for (std::size_t at = 1; at < text.size();) {
    const void* found = std::memchr(text.data() + at, mark, text.size() - at);
    if (found == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text[at - 1] == '<') return true;
    ++at;
  }
  return false;
}

// Where "sheetData" is next written from `from`, or kNone: found by its "D", which is rare in a
// sheet where "s" is not.
std::size_t findSheetData(std::string_view text, std::size_t from) {
  constexpr std::string_view kWord = "sheetData";
  for (std::size_t at = from + 5; at < text.size();) {
    const void* found = std::memchr(text.data() + at, 'D', text.size() - at);
    if (found == nullptr) return kNone;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text.compare(at - 5, kWord.size(), kWord) == 0) return at - 5;
    ++at;
  }
  return kNone;
}

}  // namespace

SheetPieces findSheetPieces(std::string_view xml, std::size_t count) {
  SheetPieces pieces;
  const std::size_t prolog = prologEnd(xml);
  if (prolog == kNone || count < 2) return pieces;
  // The sheetData's start and end tags: the first two places the word is written, each
  // after "<", "</" or a prefix.
  const std::size_t first = findSheetData(xml, prolog);
  if (first == kNone) return pieces;
  const std::size_t second = findSheetData(xml, first + 1);
  if (second == kNone || findSheetData(xml, second + 1) != kNone) {
    // A third one, in the text of a cell for all we know: the sheet is read whole.
    return pieces;
  }
  const std::size_t start = xml.rfind('<', first);
  const std::size_t end = xml.rfind("</", second);
  if (start == kNone || end == kNone || end < first ||
      localName(nameAt(xml, start + 1)) != "sheetData" ||
      localName(nameAt(xml, end + 2)) != "sheetData" || xml[start + 1] == '/')
    return pieces;
  const std::size_t body = startTagEnd(xml, start);
  if (body == kNone || body > end) return pieces;
  // Markup of other kinds could hide or fake a row's start.
  const std::string_view before = xml.substr(prolog, end - prolog);
  if (hasMarkup(before, '!') || hasMarkup(before, '?')) return pieces;

  const std::size_t length = end - body;
  std::size_t from = body;
  for (std::size_t piece = 1; piece < count; ++piece) {
    std::size_t at = std::max(from, body + length / count * piece);
    while (at < end) {
      const void* found = std::memchr(xml.data() + at, '<', end - at);
      if (found == nullptr) break;
      at = static_cast<std::size_t>(static_cast<const char*>(found) - xml.data());
      const std::size_t row = rowNumberAt(xml.substr(0, end), at);
      if (row != kNone) {
        pieces.starts.push_back(at);
        pieces.firstRows.push_back(row);
        break;
      }
      ++at;
    }
    if (at >= end) break;
    from = at + 1;
  }
  pieces.end = end;
  return pieces;
}

}  // namespace idq::table
