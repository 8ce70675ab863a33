/*
 * Pins how a double becomes the text of a cell and when that text counts as exact. numberCell()
 * keeps the value and the format code beside the text, so the checks compare all of them.
 * textCell() is the counterpart for strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/table/NumberCell.h"

namespace idq::table {
namespace {

TEST(NumberCell, TextIsTheShortestExactDecimal) {
  struct Row {
    const char* name;
    double value;
    const char* text;
    bool exact;
  };
  // Exactness ends at 2^53: 9007199254740992 is the last exact case, and 9007199254740994 is not,
  // though a double holds it, because odd integers beyond the bound are rounded to a neighbour.
  // Exponents appear in 1.5E+21 and 2.5E-8, while 1E-7 is still written out.
  const Row rows[] = {
      {"zero", 0.0, "0", true},
      {"negative zero", -0.0, "0", true},
      {"small integer", 42, "42", true},
      {"fraction", 1.5, "1.5", true},
      {"negative fraction", -0.25, "-0.25", true},
      {"tenth stays short", 0.1, "0.1", true},
      {"eleven-digit phone", 13912345678.0, "13912345678", true},
      {"fifteen-digit card", 1.10101199003071E14, "110101199003071", true},
      {"2^53 itself", 9007199254740992.0, "9007199254740992", true},
      {"just past 2^53", 9007199254740994.0, "9007199254740994", false},
      {"eighteen-digit card", 1.10101199003071E+17, "110101199003071000", false},
      {"negative large integer", -1E20, "-100000000000000000000", false},
      {"past 1E21 has an exponent", 1.5E21, "1.5E+21", false},
      {"1E-7 is positional", 1E-7, "0.0000001", true},
      {"tiny has an exponent", 2.5E-8, "2.5E-8", true},
      {"date serial with time", 45296.5, "45296.5", true},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "", false},
      {"infinity", std::numeric_limits<double>::infinity(), "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The format is stored, not applied: 42 gives "42", not "42.00".
    const Cell cell = numberCell(row.value, "0.00");
    EXPECT_EQ(cell.kind, CellKind::Number);
    EXPECT_EQ(cell.text, row.text);
    EXPECT_EQ(cell.exact, row.exact);
    EXPECT_EQ(cell.format.code(), "0.00");
    // NaN is unequal even to itself, so comparing it would fail.
    if (!std::isnan(row.value)) {
      EXPECT_EQ(cell.number, row.value);
    }
  }
}

TEST(NumberCell, EmptyTextMakesAnEmptyCell) {
  EXPECT_EQ(textCell("").kind, CellKind::Empty);
  const Cell cell = textCell("110101");
  EXPECT_EQ(cell.kind, CellKind::Text);
  EXPECT_EQ(cell.text, "110101");
  EXPECT_TRUE(cell.exact);
}

}  // namespace
}  // namespace idq::table
