/*
 * Helpers that let table tests write cells briefly and compare them as strings. describe() turns a
 * cell or a whole table into short lines, so a failed check prints something readable; text() and
 * number() build cells for the writing tests. The two name functions do the same for faults and
 * kinds.
 */
#pragma once

#include <string>
#include <vector>

#include "app/table/Table.h"

namespace idq::testing {

// A cell as a short line: "" for Empty, "T:text", "N:text" for an exact number and "N~:text"
// for one that is not, then " [format]" when the number has one.
inline std::string describe(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Empty:
      return "";
    case CellKind::Text:
      return "T:" + cell.text;
    case CellKind::Number:
      // An exact 1.5 with format 0.00 gives "N:1.5 [0.00]"; an inexact number starts with N~.
      return (cell.exact ? "N:" : "N~:") + cell.text +
             (cell.format.empty() ? "" : " [" + cell.format.code() + "]");
  }
  return "?";
}

using Described = std::vector<std::vector<std::string>>;

inline Described describe(const std::vector<std::vector<Cell>>& rows) {
  Described described;
  for (const std::vector<Cell>& row : rows) {
    // Added before its cells, so a row without cells stays visible as an empty line.
    std::vector<std::string>& line = described.emplace_back();
    for (const Cell& cell : row) line.push_back(describe(cell));
  }
  return described;
}

inline Cell text(std::string value) {
  Cell cell;
  // Decided before the move below, which may leave value empty.
  cell.kind = value.empty() ? CellKind::Empty : CellKind::Text;
  cell.text = std::move(value);
  return cell;
}

inline Cell number(double value, std::string text, std::string format = {}) {
  Cell cell;
  cell.kind = CellKind::Number;
  cell.number = value;
  // The text is taken as given, not derived from value, so the caller must keep the two in step.
  // exact keeps its default.
  cell.text = std::move(text);
  cell.format = NumberFormat(format);
  return cell;
}

inline const char* faultName(TableFault fault) {
  switch (fault) {
    case TableFault::None:
      return "None";
    case TableFault::CannotRead:
      return "CannotRead";
    case TableFault::NotATable:
      return "NotATable";
    case TableFault::NoSuchSheet:
      return "NoSuchSheet";
    case TableFault::TooLarge:
      return "TooLarge";
  }
  return "?";
}

inline const char* kindName(TableKind kind) {
  switch (kind) {
    case TableKind::Text:
      return "Text";
    case TableKind::Xlsx:
      return "Xlsx";
    case TableKind::Xls:
      return "Xls";
  }
  // Reached just for a value outside the enum.
  return "?";
}

}  // namespace idq::testing
