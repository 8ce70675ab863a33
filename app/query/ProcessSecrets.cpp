#include "app/query/ProcessSecrets.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace idq {

bool protectProcessSecrets() {
  // Not dumpable: no core file, and no ptrace attach or /proc/PID/mem for the same user.
  const bool undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  const rlimit noCore{0, 0};
  const bool noCoreFile = setrlimit(RLIMIT_CORE, &noCore) == 0;
  return undumpable && noCoreFile;
}

}  // namespace idq
