#pragma once

#include <string>

#include "app/settings/SettingsProblem.h"

namespace idq {

// Writes `content` to the file at `path` as a careful program writes a secret: each missing
// folder made with mode 0700, the file written with mode 0600 under a temporary name in the
// same folder, flushed to the disk and renamed into place. The folder must pass the same trust
// as a read gives it. None, or the problem (NotSaved with the system's reason, or the folder's
// fault), with nothing left behind: no temporary file and no folder made for it.
[[nodiscard]] SettingsProblem savePrivately(const std::string& path, const std::string& content);

}  // namespace idq
