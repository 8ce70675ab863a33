#pragma once

#include "text/Text.h"
#include "text/TextArray.h"

// Header and cookie texts. Header lines are separated by "\r\n"; a cookie list is name=value
// items joined by "; ". Names compare byte for byte. Positions count bytes.
namespace idq {

// The text after the first left marker up to the next right marker; "#引号" in a marker stands
// for a double quote. Empty when either marker is missing.
[[nodiscard]] Text TextBetween(const Text& text, const Text& leftMarker, const Text& rightMarker);

// Everything after the first ":", trimmed of spaces (not of line breaks); empty without ":".
[[nodiscard]] Text ValueAfterColon(const Text& text);

// The name=value part of every line that mentions Set-Cookie, in line order, joined by "; ".
// Empty when no line sets a cookie.
[[nodiscard]] Text GatherAnswerCookies(const Text& answerHeaders);

// Merges the answer's cookies over the sent ones: the answer's items first, then the sent
// items whose names the answer does not set; items ending in "=deleted" and exact repeats go.
// Both variables lose their spaces; the sent one receives the merged list, which is returned.
Text MergeCookies(Text& sentCookies, Text& answerCookies);

// The trimmed text before the first "=", or the whole trimmed item without one.
[[nodiscard]] Text CookieName(const Text& item);

// True when an item of the list has exactly this cookie name; false for an empty list.
[[nodiscard]] bool HasCookieNamed(const TextArray& items, const Text& name);

// The list with every later exact repeat of an item removed; separator-joined like the input.
[[nodiscard]] Text RemoveDuplicateItems(const Text& list, const Text& separator);

// The 1-based index of the first item equal to the text, or -1.
[[nodiscard]] int IndexOfText(const TextArray& items, const Text& text);

}  // namespace idq
