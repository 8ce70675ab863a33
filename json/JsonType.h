#pragma once

#include <cstdint>

namespace idq {

// The type codes of JsonDocument::GetType, and the argument of Reset.
enum class JsonType : std::int32_t {
  Unknown = -1,  // a function, or a path the engine cannot evaluate
  Null = 0,      // null or undefined, a missing member included
  Boolean = 1,
  Number = 2,
  Object = 4,
  Array = 5,
  String = 6,
};

}  // namespace idq
