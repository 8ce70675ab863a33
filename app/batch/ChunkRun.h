#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace idq {

// Makes the bytes of chunk `chunk`; called on any of the run's threads, for each chunk once.
using MakeChunk = std::function<std::string(std::size_t chunk)>;
// Takes a made chunk, on the caller's thread in chunk order; false stops the run.
using TakeChunk = std::function<bool(std::size_t chunk, std::string& bytes)>;

// Makes `count` chunks on up to `threads` threads, the caller's among them, never more than
// twice `threads` ahead of the one to be taken next, and hands each to `take` in order. False
// once `take` refuses one: no chunk after it is taken. Every thread it started has ended when
// it returns; a thread the system will not start leaves the work to fewer.
[[nodiscard]] bool makeChunksInOrder(std::size_t count, std::size_t threads, const MakeChunk& make,
                                     const TakeChunk& take);

}  // namespace idq
