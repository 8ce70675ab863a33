#pragma once

#include <cstddef>
#include <cstdint>

// The bounds every reader keeps, so a hostile file costs a bounded time and memory.
namespace idq::table {

// The largest input file or paste.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{256} << 20;
// The largest part of an .xlsx package once uncompressed, whatever its header declares.
inline constexpr std::uint64_t kMaxPartBytes = std::uint64_t{512} << 20;
// The most cells a table may hold, each row counted as one more and the Empty cells that
// fill gaps included: a cell of ours takes some 50 bytes, so the table stays under 300 MB.
inline constexpr std::size_t kMaxCells = 5'000'000;
// The spreadsheet grid.
inline constexpr std::size_t kMaxRows = 1'048'576;
inline constexpr std::size_t kMaxColumns = 16'384;

}  // namespace idq::table
