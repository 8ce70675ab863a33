#pragma once

#include <cstdint>

namespace idq {

// Whether a file written in place of another must be on disk before it takes the other's place
// (flushed: paid answers, whose journal goes once they are written), or only written, for
// output that costs nothing to make again (a check of the numbers).
enum class Durability : std::uint8_t { OnDisk, Written };

}  // namespace idq
