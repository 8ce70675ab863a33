#pragma once

#include <string>
#include <vector>

namespace idq::table {

// The index of the sheet `wanted` names among `names`: the first for empty, a sheet of that
// exact name, else "N" for the N-th counting from 1. -1 when there is none.
[[nodiscard]] int chooseSheet(const std::vector<std::string>& names, const std::string& wanted);

}  // namespace idq::table
