#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/query/CardNumber.h"
#include "app/query/MessageCatalogue.h"

namespace idq {

// Why a number is not looked up, in the catalogue's language; empty for None.
[[nodiscard]] std::string refusalWords(const MessageCatalogue& words, NumberFault fault);

// What a list's row says besides its result: why it was not looked up or failed, the row it
// repeats, what cleaning was done (CellCleaning); "; " between them, empty when none applies.
[[nodiscard]] std::string rowNote(const MessageCatalogue& words, std::uint8_t cleaning,
                                  const std::string& why, std::size_t repeatsRow);

}  // namespace idq
