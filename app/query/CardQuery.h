#pragma once

#include "app/query/AppState.h"
#include "app/query/QueryServices.h"

namespace idq {

// The query button's procedure: one lookup of the card number in the edit box, ending with
// the result label showing the answer's four lines or the heading.
void CardQuery(AppState& state, CardQueryServices& services);

// Every fixed text the result label can show after a query, the heading and the nine labels,
// one per line, and a line of the digits and signs the values hold; for making glyphs ahead.
[[nodiscard]] Text CardQueryLabelTexts();

}  // namespace idq
