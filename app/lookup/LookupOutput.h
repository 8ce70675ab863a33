#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/Text.h"

namespace idq {

struct NumberCheck;

// One field as the card query read it from the answer.
struct FieldRead {
  Text path;   // "result.cardNo", ...
  Text value;  // GBK
};

// A label's text for a terminal: UTF-8, one line per label line, without the empty
// lines it starts with, ending in one line break. Control characters other than line breaks
// and tabs come out as "?", so that no answer can drive the terminal.
[[nodiscard]] std::string resultBlock(const Text& labelText);

// The bytes as a terminal can show them without being driven by them: control characters
// (C0, DEL and C1) as \n, \r, \t or \xNN, and bytes that are not UTF-8 as \xNN. Anything echoed
// from the command line, the input or an answer goes through it.
[[nodiscard]] std::string visibleText(std::string_view bytes);

// One line for standard error: "idcard-lookup: ", the message with its control characters
// escaped as visibleText escapes them (whatever it quotes: an option, a path, a reason), and a
// line break.
[[nodiscard]] std::string errorLine(std::string_view message);

// A field value (GBK) with its line breaks and other control characters made visible as
// visibleText makes them, so that a value cannot start a line of its own.
[[nodiscard]] Text visibleValue(const Text& value);

// The number a JSON line is about: as typed (UTF-8), with the line of standard input it came
// from (0 for an argument) and whether it repeats one looked up before.
struct JsonNumber {
  std::string_view typed;
  int line = 0;
  bool repeat = false;
  // For a table: the row as the spreadsheet numbers it (0: none) and a note about the row in
  // the user's language (why it was not looked up, what cleaning was done; empty: none).
  std::size_t row = 0;
  std::string_view note = {};
};

// One line of JSON for a number: {"number":..., "shown":false} when the heading was shown (no
// field read), with "failed":<why> when the lookup failed (`failure`, UTF-8, not empty), else
// "shown":true and each field read under its answer name (the path without "result."). "line"
// and "repeat":true follow "number" where they apply. Ends in a line break.
[[nodiscard]] std::string resultJson(const JsonNumber& number, const std::vector<FieldRead>& reads,
                                     std::string_view failure = {}, std::string_view message = {});

// One line of JSON for --check: "valid" and what the number says of itself, or "refused" with
// the machine word `reason` (not empty) and "message" with its words when it is no card number.
[[nodiscard]] std::string checkJson(const JsonNumber& number, const NumberCheck& check,
                                    std::string_view reason, std::string_view message = {});

// One line of JSON for a number that was not looked up: "shown":false, "refused" with the
// machine word `reason` ("check-character") and "message" with the user's words.
[[nodiscard]] std::string refusedJson(const JsonNumber& number, std::string_view reason,
                                      std::string_view message);

}  // namespace idq
