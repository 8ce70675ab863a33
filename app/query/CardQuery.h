#pragma once

#include "app/query/AppState.h"
#include "app/query/QueryServices.h"

namespace idq {

// The query button's procedure: one lookup of the card number in the edit box, ending with
// the result label showing the answer's four lines or the heading.
void CardQuery(AppState& state, CardQueryServices& services);

}  // namespace idq
