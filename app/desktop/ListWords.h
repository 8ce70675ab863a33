#pragma once

#include <cstddef>
#include <string>

#include "app/query/MessageCatalogue.h"

namespace idq {

struct ListCost;

// The list window's lines, in the catalogue's language (UTF-8).

// What a start will cost: "300 rows, 287 distinct numbers to look up (paid), 13 not looked up:
// wrong number", with the repeats and the answers at hand when there are any.
[[nodiscard]] std::string costLine(const ListCost& cost, const MessageCatalogue& words);

// Rows done of all, answers paid for, and the time left when `secondsLeft` is not negative.
[[nodiscard]] std::string progressLine(std::size_t rowsDone, std::size_t rows, std::size_t paid,
                                       long long secondsLeft, const MessageCatalogue& words);

// The time still needed, from how long `finished` of `total` lookups took; -1 before the
// first is finished.
[[nodiscard]] long long secondsLeft(double elapsedSeconds, std::size_t finished, std::size_t total);

}  // namespace idq
