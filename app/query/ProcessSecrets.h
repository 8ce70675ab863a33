#pragma once

namespace idq {

// The process holds the application code: no core file may keep it, and no other process of
// the same user may read its memory. Gives false when the system refused.
bool protectProcessSecrets();

}  // namespace idq
