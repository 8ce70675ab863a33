#include "web/HeaderText.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "text/TextOps.h"

namespace idq {
namespace {

// "#引号" in GBK.
const Text kQuoteWord = "\x23\xD2\xFD\xBA\xC5";

// A list built once, front to back: every item is followed by the separator, and the last
// separator goes at the end.
class ItemList {
 public:
  explicit ItemList(const Text& separator) : separator_(separator) {}

  void add(const Text& item) {
    bytes_.append(item.view());
    bytes_.append(separator_.view());
  }

  [[nodiscard]] Text text() && {
    const Text joined(std::move(bytes_));
    return left(joined, length(joined) - length(separator_));
  }

 private:
  const Text& separator_;
  std::string bytes_;
};

const Text kListSeparator = "; ";

}  // namespace

Text TextBetween(const Text& text, const Text& leftMarker, const Text& rightMarker) {
  const Text left = replace(leftMarker, kQuoteWord, "\"", CaseMode::Exact);
  const Text right = replace(rightMarker, kQuoteWord, "\"", CaseMode::Exact);
  int start = find(text, left, CaseMode::Exact);
  if (start != -1) start += length(left);
  const int end = find(text, right, start, CaseMode::Exact);
  if (start == -1 || end == -1) return {};
  return mid(text, start, end - start);
}

Text ValueAfterColon(const Text& text) {
  const int colon = find(text, ":", CaseMode::Exact);
  if (colon == -1) return {};
  return trim(mid(text, colon + 1, length(text) - colon));
}

Text GatherAnswerCookies(const Text& answerHeaders) {
  ItemList result(kListSeparator);
  for (const Text& line : split(answerHeaders, "\r\n")) {
    if (find(line, "Set-Cookie", CaseMode::Exact) == -1) continue;
    const Text item = find(line, ";", CaseMode::Exact) != -1
                          ? TextBetween(line, "Set-Cookie:", ";")
                          : replace(line, "Set-Cookie:", CaseMode::IgnoreCase);
    result.add(trim(item));
  }
  return std::move(result).text();
}

Text MergeCookies(Text& sentCookies, Text& answerCookies) {
  sentCookies = removeSpaces(sentCookies);
  answerCookies = removeSpaces(answerCookies);
  const TextArray sent = split(sentCookies, ";");
  TextArray merged = split(answerCookies, ";");
  // Checked against the growing list, so of repeated sent names only the first gets in.
  std::unordered_set<std::string> names;
  for (const Text& item : merged) names.insert(CookieName(item).bytes());
  for (const Text& item : sent) {
    if (names.insert(CookieName(item).bytes()).second) merged.append(item);
  }
  ItemList kept(kListSeparator);
  for (const Text& item : merged) {
    if (!equals(right(item, 8), "=deleted")) kept.add(item);
  }
  sentCookies = RemoveDuplicateItems(std::move(kept).text(), kListSeparator);
  return sentCookies;
}

Text CookieName(const Text& item) {
  const int equalsSign = find(item, "=", CaseMode::Exact);
  return trim(equalsSign == -1 ? item : left(item, equalsSign - 1));
}

bool HasCookieNamed(const TextArray& items, const Text& name) {
  for (const Text& item : items) {
    if (equals(CookieName(item), name)) return true;
  }
  return false;
}

Text RemoveDuplicateItems(const Text& list, const Text& separator) {
  const TextArray items = split(list, separator);
  std::unordered_set<std::string_view> seen;
  ItemList result(separator);
  for (const Text& item : items) {
    if (seen.insert(item.view()).second) result.add(item);
  }
  return std::move(result).text();
}

int IndexOfText(const TextArray& items, const Text& text) {
  int index = 1;
  for (const Text& item : items) {
    if (equals(item, text)) return index;
    ++index;
  }
  return -1;
}

}  // namespace idq
