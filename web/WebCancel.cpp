#include "web/WebCancel.h"

#include <utility>

namespace idq {

void WebCancel::cancel() {
  const std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (wake_) wake_();
}

void WebCancel::setWaker(std::function<void()> wake) {
  const std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  // A cancel that came before the waker was set is taken at once too.
  if (wake_ && cancelled_) wake_();
}

}  // namespace idq
