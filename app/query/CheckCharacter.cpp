/*
 * Computes the check character of a number's first 17 digits, and tests whether an 18-character
 * number ends in it.
 */
#include "app/query/CheckCharacter.h"

namespace idq {

char checkCharacter(std::string_view first17) {
  // Weight of position i is 2^(17 - i) mod 11; the sum's remainder picks the character.
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static constexpr char kCharacters[] = "10X98765432";
  if (first17.size() != 17) return 0;
  int sum = 0;
  for (std::size_t i = 0; i < first17.size(); ++i) {
    const char c = first17[i];
    if (c < '0' || c > '9') return 0;
    sum += (c - '0') * kWeights[i];
  }
  // A 1 and sixteen zeros sum to 7, and kCharacters[7] is '5'.
  return kCharacters[sum % 11];
}

bool endsInCheckCharacter(std::string_view number) {
  if (number.size() != 18) return false;
  const char expected = checkCharacter(number.substr(0, 17));
  // 0 means no check character; without this test a last NUL byte would match it.
  if (expected == 0) return false;
  const char last = number[17] == 'x' ? 'X' : number[17];
  return last == expected;
}

}  // namespace idq
