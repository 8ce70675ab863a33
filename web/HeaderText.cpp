#include "web/HeaderText.h"

#include "text/TextOps.h"

namespace idq {
namespace {

// "#引号" in GBK.
const Text kQuoteWord = "\x23\xD2\xFD\xBA\xC5";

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
  Text result;
  for (const Text& line : split(answerHeaders, "\r\n")) {
    if (find(line, "Set-Cookie", CaseMode::Exact) == -1) continue;
    const Text item = find(line, ";", CaseMode::Exact) != -1
                          ? TextBetween(line, "Set-Cookie:", ";")
                          : replace(line, "Set-Cookie:", CaseMode::IgnoreCase);
    result = concat(result, trim(item), "; ");
  }
  return left(result, length(result) - 2);
}

Text MergeCookies(Text& sentCookies, Text& answerCookies) {
  sentCookies = removeSpaces(sentCookies);
  answerCookies = removeSpaces(answerCookies);
  const TextArray sent = split(sentCookies, ";");
  TextArray merged = split(answerCookies, ";");
  // Checked against the growing list, so of repeated sent names only the first gets in.
  for (const Text& item : sent) {
    if (!HasCookieNamed(merged, CookieName(item))) merged.append(item);
  }
  sentCookies = Text();
  for (const Text& item : merged) {
    if (!equals(right(item, 8), "=deleted")) sentCookies = concat(sentCookies, item, "; ");
  }
  sentCookies = left(sentCookies, length(sentCookies) - 2);
  sentCookies = RemoveDuplicateItems(sentCookies, "; ");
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
  TextArray seen;
  Text result;
  for (const Text& item : split(list, separator)) {
    if (IndexOfText(seen, item) != -1) continue;
    seen.append(item);
    result = concat(result, item, separator);
  }
  return left(result, length(result) - length(separator));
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
