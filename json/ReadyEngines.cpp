#include "json/ReadyEngines.h"

#include "json/JsonDocument.h"

namespace idq {

bool ReadyEngines::prepareOne() {
  if (ready_.size() >= kKept) return false;
  // A new document's own set-up, so that a ready engine cannot differ from one made in place.
  const JsonDocument fresh;
  if (isEmptyObject(fresh.engine_)) return false;
  ready_.emplace_back();
  copyReference(ready_.back(), fresh.engine_);
  return true;
}

bool ReadyEngines::take(DispatchObject& engine) {
  if (ready_.empty()) return false;
  copyReference(engine, ready_.back());
  ready_.pop_back();
  return true;
}

void ReadyEngines::retire(DispatchObject& engine) {
  if (isEmptyObject(engine)) return;
  // Without idle time to release them (a program with no event loop), they end at once.
  if (retired_.size() >= kKept) {
    clearObject(engine);
    return;
  }
  retired_.emplace_back();
  copyReference(retired_.back(), engine);
  clearObject(engine);
}

bool ReadyEngines::releaseRetired() {
  if (retired_.empty()) return false;
  retired_.pop_back();
  return true;
}

}  // namespace idq
