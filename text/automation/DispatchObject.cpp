#include "text/automation/DispatchObject.h"

namespace idq {

void copyReference(DispatchObject& target, const DispatchObject& source) { target = source; }

void clearObject(DispatchObject& object) { object.object_.reset(); }

}  // namespace idq
