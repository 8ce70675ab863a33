#pragma once

#include <string_view>

namespace idq {

// The check character (ISO 7064 MOD 11-2) of an 18-digit card number's first 17 digits:
// '0' to '9' or 'X'; 0 when they are not 17 ASCII digits.
[[nodiscard]] char checkCharacter(std::string_view first17);

// True when the number is 17 ASCII digits followed by their check character ('x' stands for
// 'X'); false for anything else.
[[nodiscard]] bool endsInCheckCharacter(std::string_view number);

}  // namespace idq
